// The watermark editor's placement without a window, and the published copy of the edits that
// the previews' hooks read while the UI thread changes them.
#include "effects/WatermarkEdits.h"
#include "effects/PublishedEdits.h"

#include "TempDir.h"

#include <QImage>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quarn {
namespace {

TEST(WatermarkEdits, PixelsFromPercentages) {
    struct Case {
        int extent, percent, pixel;
    };
    const Case cases[] = {{320, 50, 160}, {240, 50, 120}, {320, 0, 0}, {320, 100, 320},
                          {321, 33, 105}, {241, 99, 238}, {0, 50, 0},  {-5, 50, 0},
                          {320, -1, 0},   {1, 99, 0},     {7, 100, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(watermarkPixel(c.extent, c.percent), c.pixel) << c.extent << " " << c.percent;
    }
}

TEST(WatermarkEdits, PlacedOnAFrameSize) {
    JobEdits e;
    e.WaterTextLeftPercent = 50;
    e.WaterTextTopPercent = 50;
    e.WaterImageLeftPercent = 25;
    e.WaterImageTopPercent = 100;
    e.WaterTextLeft = 7; // whatever was stored before is replaced
    const JobEdits placed = withWatermarkPixels(e, 320, 240);
    EXPECT_EQ(placed.WaterTextLeft, 160);
    EXPECT_EQ(placed.WaterTextTop, 120);
    EXPECT_EQ(placed.WaterImageLeft, 80);
    EXPECT_EQ(placed.WaterImageTop, 240);
    EXPECT_EQ(placed.WaterTextLeftPercent, 50);
    EXPECT_EQ(placed.WaterImageTopPercent, 100);
    // An unknown frame size places everything at 0.
    const JobEdits unknown = withWatermarkPixels(e, 0, 0);
    EXPECT_EQ(unknown.WaterTextLeft, 0);
    EXPECT_EQ(unknown.WaterImageTop, 0);
}

TEST(WatermarkEdits, Caption) {
    const QString short55 = "/v/" + QString(48, QLatin1Char('a')) + ".mkv";
    ASSERT_EQ(short55.size(), 55);
    EXPECT_EQ(waterMarkCaption(short55), "Water Mark  " + short55);
    const QString long56 = "/v/" + QString(49, QLatin1Char('a')) + ".mkv";
    EXPECT_EQ(waterMarkCaption(long56), "Water Mark  " + long56.left(50) + "...mkv  ");
}

// Besides bitmaps, the PNG and JPEG pictures a user picks first are read by their extension,
// converted to 24 bits like a bitmap.
TEST(WatermarkEdits, PngAndJpegPictures) {
    test::TempDir dir;
    QImage source(6, 4, QImage::Format_ARGB32);
    source.fill(QColor(200, 30, 60));
    const struct {
        const char* name;
        const char* format;
        int tolerance;
    } cases[] = {{"mark.png", "PNG", 0},
                 {"mark.PNG", "PNG", 0},
                 {"mark.jpg", "JPEG", 6},
                 {"mark.jpeg", "JPEG", 6}};
    for (const auto& c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.name));
        ASSERT_TRUE(source.save(path, c.format, 100)) << c.name;
        JobEdits job;
        job.WaterImage = path;
        job.WaterImageMode = bmMultiply; // onto white: the picture's own colours
        std::vector<std::uint8_t> bytes(10 * 10 * 3, 255);
        ApplyJobEdits(FramePicture{bytes.data(), 10, 10, 30}, job);
        EXPECT_NEAR(bytes[0], 200, c.tolerance) << c.name;
        EXPECT_NEAR(bytes[1], 30, c.tolerance) << c.name;
        EXPECT_NEAR(bytes[2], 60, c.tolerance) << c.name;
        EXPECT_EQ(bytes[3 * 7], 255) << c.name; // beside the picture: untouched
    }
}

// A PNG picture's transparent parts let the frame show through: each pixel blends by its own
// opacity on top of the alpha setting. The same picture as a bitmap covers its rectangle.
TEST(WatermarkEdits, PngPixelsBlendByTheirOwnOpacity) {
    test::TempDir dir;
    struct Pixel {
        QColor colour; // with its opacity
        int opacity;
    };
    const Pixel pixels[] = {{QColor(0, 0, 0, 0), 0},
                            {QColor(255, 255, 255, 0), 0},
                            {QColor(0, 0, 255, 128), 128},
                            {QColor(255, 0, 0, 255), 255}};
    QImage mark(int(std::size(pixels)), 1, QImage::Format_ARGB32);
    for (int x = 0; x < mark.width(); ++x) {
        mark.setPixelColor(x, 0, pixels[x].colour);
    }
    const QString png = dir.file("mark.png");
    ASSERT_TRUE(mark.save(png, "PNG"));
    const QString bmp = dir.file("mark.bmp");
    ASSERT_TRUE(mark.convertToFormat(QImage::Format_RGB888).save(bmp, "BMP"));

    for (const int alpha : {255, 168}) {
        SCOPED_TRACE("alpha " + std::to_string(alpha));
        JobEdits job;
        job.WaterImage = png;
        job.WaterImageAlpha = alpha;
        job.WaterImageLeft = 1;
        std::vector<std::uint8_t> bytes(8 * 2 * 3, 200);
        ApplyJobEdits(FramePicture{bytes.data(), 8, 2, 24}, job);
        for (int x = 0; x < mark.width(); ++x) {
            const int w = (alpha * pixels[x].opacity + 127) / 255;
            const QColor c = pixels[x].colour;
            const std::uint8_t* got = &bytes[size_t(3 * (x + 1))];
            EXPECT_EQ(got[0], ((256 - w) * 200 + w * c.red()) >> 8) << "pixel " << x;
            EXPECT_EQ(got[1], ((256 - w) * 200 + w * c.green()) >> 8) << "pixel " << x;
            EXPECT_EQ(got[2], ((256 - w) * 200 + w * c.blue()) >> 8) << "pixel " << x;
        }
        EXPECT_EQ(bytes[0], 200);     // left of the picture
        EXPECT_EQ(bytes[3 * 8], 200); // the row below

        // A bitmap has no opacity: the whole rectangle blends by the setting.
        job.WaterImage = bmp;
        std::vector<std::uint8_t> covered(8 * 2 * 3, 200);
        ApplyJobEdits(FramePicture{covered.data(), 8, 2, 24}, job);
        EXPECT_EQ(covered[3], ((256 - alpha) * 200) >> 8); // the transparent black pixel
    }
}

// A reader on another thread always sees one whole published copy, never a mixture of two, and
// a copy it holds stays intact while newer ones are published.
TEST(PublishedEdits, ReadersSeeWholeCopies) {
    Published<JobEdits> published;
    EXPECT_EQ(published.latest(), nullptr);
    const auto make = [](int n) {
        JobEdits e;
        e.Brightness = n;
        e.Contrast = n;
        e.WaterText = QString::number(n);
        return e;
    };
    published.publish(make(0));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const auto copy = published.latest();
            const int n = copy->Brightness;
            for (int i = 0; i < 10; ++i) {
                if (copy->Contrast != n || copy->WaterText != QString::number(n)) {
                    ++torn;
                }
            }
            ++reads;
        }
    });
    for (int n = 1; n <= 2000; ++n) {
        published.publish(make(n));
    }
    while (reads.load() < 100) {
        std::this_thread::yield();
    }
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(published.latest()->Brightness, 2000);
    published.clear();
    EXPECT_EQ(published.latest(), nullptr);
}

} // namespace
} // namespace quarn
