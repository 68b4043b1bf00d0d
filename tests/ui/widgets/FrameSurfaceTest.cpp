// The video surface: pictures presented on a playback thread reach the screen only when the UI
// thread collects them, the latest one of several, painted once.
#include "ui/widgets/FrameSurface.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

using namespace quarn;

namespace {

QImage plain(QSize size, QColor colour) {
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(colour);
    return picture;
}

} // namespace

TEST(FrameSurface, APictureFromAnotherThreadIsPaintedWhenTheUiThreadCollectsIt) {
    TFrameSurface surface;
    surface.resize(64, 48);
    surface.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
    QList<qint64> painted;
    QObject::connect(&surface, &TFrameSurface::picturePainted, [&](qint64 pts) { painted << pts; });

    // Three pictures before the UI thread looks: the last one wins, and it is painted once.
    std::thread video([&] {
        surface.present(plain(surface.size(), Qt::red), 1000);
        surface.present(plain(surface.size(), Qt::green), 2000);
        surface.present(plain(surface.size(), Qt::blue), 3000);
    });
    video.join();
    EXPECT_TRUE(painted.isEmpty());
    surface.deliver();
    EXPECT_EQ(painted, QList<qint64>({3000}));
    EXPECT_EQ(surface.pictureTime(), 3000);
    EXPECT_EQ(surface.picture().pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(surface.grab().toImage().pixelColor(10, 10), QColor(Qt::blue));

    // Nothing new: nothing painted again.
    surface.deliver();
    EXPECT_EQ(painted.size(), 1);
    EXPECT_EQ(surface.paintedCount(), 1);

    // A picture the player stopped before it was collected is never shown.
    std::thread late([&] { surface.present(plain(surface.size(), Qt::red), 4000); });
    late.join();
    surface.clear();
    surface.deliver();
    EXPECT_EQ(painted.size(), 1);
    EXPECT_TRUE(surface.picture().isNull());
}
