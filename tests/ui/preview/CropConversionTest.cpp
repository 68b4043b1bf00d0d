// From the main window's "&Crop" to the converted file: the editor opened from the Edit menu
// on a file with a red border, the border cropped with mouse drags on the tracker, OK, Start,
// and the output checked with the ffmpeg tool.
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "ui/app/WinMain.h"
#include "ui/conversion/MediaList.h"
#include "ui/preview/RectTracker.h"
#include "ui/preview/WinCrop.h"

#include "Fixtures.h"
#include "MediaCheck.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quarn;

namespace {

constexpr int H264Profile = 103; // "H.264/MPEG-4 AVC Video (*.mp4)"

// The file shows at half size: its 24-pixel border is 12 preview pixels wide. Pulls the
// top-left corner in by 12 and 12, then the bottom-right corner likewise, and presses OK.
void driveCrop(TfrmCrop* crop) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(crop));
    ASSERT_TRUE(crop->fileOpened());
    QWindow* w = crop->windowHandle();
    TRectTracker* tracker = crop->RectTracker();
    QPoint at = tracker->pos() + trackerGripRect(dmTopLeft, tracker->size()).center();
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseMove(w, at + QPoint(6, 6));
    QTest::mouseMove(w, at + QPoint(12, 12));
    QTest::mouseRelease(w, Qt::LeftButton, {}, at + QPoint(12, 12));
    at = tracker->pos() + trackerGripRect(dmBottomRight, tracker->size()).center();
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseMove(w, at - QPoint(12, 12));
    QTest::mouseRelease(w, Qt::LeftButton, {}, at - QPoint(12, 12));
    ASSERT_EQ(crop->shownMargins(), (TCropMargins{12, 12, 12, 12}));
    QTest::mouseClick(w, Qt::LeftButton, {},
                      crop->btnOk()->mapTo(crop, crop->btnOk()->rect().center()));
}

class CropConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.copyShippedSettings();
        IniFile ini(dir.file("quarnmkvconverter.ini"));
        ini.writeString(settings::Section, settings::OutPutDir, dir.file("out"));
        ini.writeInteger(settings::Section, settings::FormatCode, H264Profile);
        ini.writeString("formatInfo103", "paraVideoSize", "320x240");
        ini.writeString("formatInfo103", "parazoom", "lbox");
        window = std::make_unique<TfrmMain>(dir.path());
        window->openFolder = [](const QString&) {};
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        dialogs.answers.enqueue(true);
        window->close();
    }

    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(CropConversionTest, MenuEntriesFollowTheListsRowsAndSelection) {
    for (const char* name : {"Crop1", "pmCrop"}) {
        window->updateRowCommands();
        EXPECT_FALSE(window->action(name)->isEnabled()) << name;
        window->addFiles({fixtures::border24At736x414()});
        window->updateRowCommands();
        EXPECT_TRUE(window->action(name)->isEnabled()) << name;
        window->lvFiles()->clearSelection();
        window->updateRowCommands();
        EXPECT_FALSE(window->action(name)->isEnabled()) << name;
        window->Clear();
    }
}

TEST_F(CropConversionTest, CroppingTheBorderInTheEditorRemovesItFromTheOutput) {
    window->addFiles({fixtures::border24At736x414()});
    ASSERT_EQ(window->lvFiles()->model()->rowCount(), 1);

    // The editor is modal: it is driven from inside its own event loop, and closed there
    // whatever happens so that a failure cannot leave the test waiting.
    bool driven = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TfrmCrop* crop = window->cropWindow();
        if (crop == nullptr || !crop->isVisible()) {
            return;
        }
        poll.stop();
        driveCrop(crop);
        driven = !crop->isVisible();
        crop->reject();
    });
    poll.start();
    window->updateRowCommands(); // as opening the Edit menu does
    window->action("Crop1")->trigger();
    ASSERT_TRUE(driven);
    EXPECT_FALSE(window->cropWindow()->isVisible());

    const TlvFilesRecord* job = window->lvFiles()->model()->record(0);
    EXPECT_EQ(job->PreviewCropTop, 12);
    EXPECT_EQ(job->PreviewCropLeft, 12);
    EXPECT_EQ(job->CropTop, 24);
    EXPECT_EQ(job->CropBottom, 24);
    EXPECT_EQ(job->CropLeft, 24);
    EXPECT_EQ(job->CropRight, 24);

    window->Start();
    ASSERT_EQ(window->lvFiles()->model()->row(0).progress, "100%");
    const QString output = dir.file("out/border24_736x414_(new).mp4");
    const test::ProbedFile probed = test::ffprobe(output);
    ASSERT_TRUE(probed.ok) << probed.error.toStdString();
    // Letterboxed into the profile's 320x240: the picture's band is 320x180 between black bars.
    EXPECT_EQ(probed.first("video")->width, 320);
    EXPECT_EQ(probed.first("video")->height, 240);
    for (double t : {0.2, 1.0, 1.8}) {
        const QImage frame = test::decodeFrame(output, t);
        ASSERT_EQ(frame.size(), QSize(320, 240)) << t;
        int reddish = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                reddish += qRed(frame.pixel(x, y)) > 60 ? 1 : 0;
            }
        }
        EXPECT_EQ(reddish, 0) << "at " << t << " s";
        // The green field reaches the band's edges.
        for (QPoint p : {QPoint(160, 120), QPoint(2, 34), QPoint(317, 205)}) {
            EXPECT_GT(qGreen(frame.pixel(p)), 150) << t << " s at " << p.x() << "," << p.y();
        }
    }
}

} // namespace
