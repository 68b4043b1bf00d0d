// ApplyJobEdits on real pictures, real fonts and real BMP files: the order of the three steps,
// the text's size and place, the image file's failures and changes, and the hook switch rule.
#include "effects/JobEdits.h"
#include "EffectsTestPictures.h"
#include "TempDir.h"
#include "effects/FrameEffects.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quarn {
namespace {

using test::Picture;
using Rgb = std::array<int, 3>;

Rgb rgbAt(Picture& picture, int x, int y) {
    const std::uint8_t* p = picture.pixel(x, y);
    return {p[0], p[1], p[2]};
}

// A uniform BMP file of the given size and colour, stored as `format` before saving so that the
// file gets the matching colour depth.
QString writeBmp(const QString& path, int width, int height, QColor colour,
                 QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    if (format == QImage::Format_Mono || format == QImage::Format_Indexed8) {
        image = image.convertToFormat(format, Qt::ThresholdDither);
    } else {
        image = image.convertToFormat(format);
    }
    EXPECT_TRUE(image.save(path, "BMP")) << path.toStdString();
    return path;
}

TEST(JobEdits, DefaultsChangeNothingAndNeedNoHook) {
    const JobEdits job;
    EXPECT_EQ(job.WaterFont.family(), "MS Sans Serif");
    EXPECT_EQ(job.WaterFont.pointSize(), 8);
    EXPECT_FALSE(job.WaterFont.bold() || job.WaterFont.italic() || job.WaterFont.underline() ||
                 job.WaterFont.strikeOut());
    EXPECT_EQ(job.WaterFontColor, QColor(Qt::black));
    EXPECT_EQ(job.WaterImageAlpha, 168);
    EXPECT_EQ(job.WaterImageMode, bmAlphaBlend);
    EXPECT_FALSE(hasEdits(job));

    Picture picture(70, 10);
    picture.randomize(1);
    const Picture original = picture;
    ApplyJobEdits(picture.view(), job);
    EXPECT_EQ(picture.bytes, original.bytes);
}

TEST(JobEdits, HookSwitchRule) {
    struct Case {
        const char* what;
        void (*edit)(JobEdits&);
        bool hooked;
    };
    const Case cases[] = {
        {"brightness 256", [](JobEdits& j) { j.Brightness = 256; }, true},
        {"brightness 0", [](JobEdits& j) { j.Brightness = 0; }, true},
        {"contrast 1", [](JobEdits& j) { j.Contrast = 1; }, true},
        {"contrast -100", [](JobEdits& j) { j.Contrast = -100; }, true},
        {"saturation 256", [](JobEdits& j) { j.Saturation = 256; }, true},
        {"exposure -1", [](JobEdits& j) { j.Exposure = -1; }, true},
        {"text", [](JobEdits& j) { j.WaterText = QStringLiteral("x"); }, true},
        {"image", [](JobEdits& j) { j.WaterImage = QStringLiteral("a.bmp"); }, true},
        {"both flags", [](JobEdits& j) { j.ProcessText = j.ProcessImage = true; }, false},
        {"positions, alpha, mode",
         [](JobEdits& j) {
             j.WaterTextLeft = j.WaterImageTop = 10;
             j.WaterImageAlpha = 0;
             j.WaterImageMode = bmMultiply;
         },
         false},
        {"font", [](JobEdits& j) { j.WaterFont = QFont(QStringLiteral("DejaVu Sans"), 30); },
         false},
    };
    for (const Case& c : cases) {
        JobEdits job;
        c.edit(job);
        EXPECT_EQ(hasEdits(job), c.hooked) << c.what;
    }
}

TEST(JobEdits, ColourStepSkipsTheDefaultTriple) {
    Picture original(90, 5);
    original.randomize(2);

    // Exposure alone: the colour adjustment at 255/0/255 would lower every level by one.
    JobEdits exposureOnly;
    exposureOnly.Exposure = 100;
    Picture actual = original;
    Picture expected = original;
    ApplyJobEdits(actual.view(), exposureOnly);
    ApplyExposure(expected.view(), 100.0f);
    EXPECT_EQ(actual.bytes, expected.bytes);

    // Brightness 256 runs the adjustment, which keeps every pixel.
    JobEdits neutral;
    neutral.Brightness = 256;
    actual = original;
    ApplyJobEdits(actual.view(), neutral);
    EXPECT_EQ(actual.bytes, original.bytes);

    // Both parts, adjustment first.
    JobEdits both;
    both.Saturation = 400;
    both.Exposure = -30;
    actual = original;
    expected = original;
    ApplyJobEdits(actual.view(), both);
    ApplyColorAdjust(expected.view(), 255, 0, 400);
    ApplyExposure(expected.view(), -30.0f);
    EXPECT_EQ(actual.bytes, expected.bytes);
}

// Red text, a half-transparent green image over part of it, on a blue frame, with a colour step
// that turns everything it covers grey. The three kinds of pixel (text only, image only, both)
// come out differently for each of the four orders.
TEST(JobEdits, ProcessFlagsChooseTheOrderOfTheSteps) {
    test::TempDir dir;
    const QString imagePath = writeBmp(dir.file("green.bmp"), 80, 40, QColor(0, 255, 0));
    const QRect imageRect(40, 20, 80, 40);

    JobEdits job;
    job.WaterText = QStringLiteral("WWWWW");
    job.WaterFont = QFont(QStringLiteral("DejaVu Sans"), 30, QFont::Bold);
    job.WaterFontColor = QColor(255, 0, 0);
    job.WaterTextLeft = 10;
    job.WaterTextTop = 10;

    // Where the text alone covers pixels fully, and where it leaves the frame alone.
    Picture textAlone(200, 80);
    textAlone.fill(0, 0, 255);
    ApplyJobEdits(textAlone.view(), job);
    QPoint both(-1, -1), textOnly(-1, -1), imageOnly(-1, -1);
    for (int y = 0; y < textAlone.height; ++y) {
        for (int x = 0; x < textAlone.width; ++x) {
            const Rgb rgb = rgbAt(textAlone, x, y);
            const bool inImage = imageRect.contains(x, y);
            if (rgb == Rgb{255, 0, 0}) {
                (inImage ? both : textOnly) = QPoint(x, y);
            } else if (rgb == Rgb{0, 0, 255} && inImage) {
                imageOnly = QPoint(x, y);
            }
        }
    }
    ASSERT_GE(both.x(), 0) << "no text pixel under the image";
    ASSERT_GE(textOnly.x(), 0) << "no text pixel outside the image";
    ASSERT_GE(imageOnly.x(), 0) << "no image pixel without text";

    job.WaterImage = imagePath;
    job.WaterImageLeft = imageRect.left();
    job.WaterImageTop = imageRect.top();
    job.WaterImageAlpha = 128;
    job.WaterImageMode = bmAlphaBlend;
    job.Brightness = 256;
    job.Contrast = 0;
    job.Saturation = 0;

    struct Case {
        bool processText, processImage;
        Rgb both, textOnly, imageOnly;
    };
    const Case cases[] = {
        // colour, text, image: the image covers the coloured text.
        {false, false, {127, 127, 0}, {255, 0, 0}, {42, 170, 42}},
        // text, colour, image: the text turns grey, the image keeps its colour.
        {true, false, {42, 170, 42}, {85, 85, 85}, {42, 170, 42}},
        // image, colour, text: the image turns grey, the red text covers it.
        {false, true, {255, 0, 0}, {255, 0, 0}, {84, 84, 84}},
        // text, image, colour: all grey.
        {true, true, {84, 84, 84}, {85, 85, 85}, {84, 84, 84}},
    };
    for (const Case& c : cases) {
        job.ProcessText = c.processText;
        job.ProcessImage = c.processImage;
        Picture picture(200, 80);
        picture.fill(0, 0, 255);
        ApplyJobEdits(picture.view(), job);
        const std::string what = std::string("ProcessText ") + (c.processText ? "1" : "0") +
                                 " ProcessImage " + (c.processImage ? "1" : "0");
        EXPECT_EQ(rgbAt(picture, both.x(), both.y()), c.both) << what;
        EXPECT_EQ(rgbAt(picture, textOnly.x(), textOnly.y()), c.textOnly) << what;
        EXPECT_EQ(rgbAt(picture, imageOnly.x(), imageOnly.y()), c.imageOnly) << what;
        EXPECT_TRUE(picture.paddingIntact()) << what;
    }
}

// The bounding box of the pixels that are not white.
QRect inkBox(Picture& picture) {
    QRect box;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (rgbAt(picture, x, y) != Rgb{255, 255, 255}) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

TEST(JobEdits, TwelvePointTextIsSixteenPixelsHighWithItsCellAtThePosition) {
    JobEdits job;
    job.WaterText = QStringLiteral("H");
    job.WaterFont = QFont(QStringLiteral("DejaVu Sans"));
    job.WaterFont.setPointSize(12);
    job.WaterTextLeft = 20;
    job.WaterTextTop = 30;

    Picture picture(100, 80);
    picture.fill(255, 255, 255);
    ApplyJobEdits(picture.view(), job);
    const QRect ink = inkBox(picture);
    ASSERT_FALSE(ink.isNull()) << "nothing drawn";

    // The same glyph at a character height of 16 pixels, placed by its cell's top-left corner.
    QFont sixteen = job.WaterFont;
    sixteen.setPixelSize(16);
    const QFontMetrics metrics(sixteen);
    const QRect glyph = metrics.tightBoundingRect(QStringLiteral("H"));
    QFont twelve = job.WaterFont;
    twelve.setPixelSize(12);
    ASSERT_GE(glyph.height() - QFontMetrics(twelve).tightBoundingRect(QStringLiteral("H")).height(),
              2)
        << "the check below could not tell 12 from 16 pixels";

    EXPECT_NEAR(ink.height(), glyph.height(), 1);
    EXPECT_NEAR(ink.top(), job.WaterTextTop + metrics.ascent() + glyph.top(), 1);
    EXPECT_NEAR(ink.left(), job.WaterTextLeft + glyph.left(), 1);
    EXPECT_TRUE(picture.paddingIntact());
}

TEST(JobEdits, TextOutsideThePictureIsCutOff) {
    JobEdits job;
    job.WaterText = QStringLiteral("Outside");
    job.WaterFont = QFont(QStringLiteral("DejaVu Sans"), 20);

    const QPoint positions[] = {{100, 0}, {0, 60}, {5000, 5000}, {-5000, -5000}};
    for (const QPoint position : positions) {
        job.WaterTextLeft = position.x();
        job.WaterTextTop = position.y();
        Picture picture(100, 60);
        picture.fill(255, 255, 255);
        ApplyJobEdits(picture.view(), job);
        EXPECT_TRUE(inkBox(picture).isNull()) << position.x() << "," << position.y();
        EXPECT_TRUE(picture.paddingIntact());
    }

    // Partly outside: only the part inside is drawn, nothing beyond the rows.
    job.WaterTextLeft = -10;
    job.WaterTextTop = -8;
    Picture picture(100, 60);
    picture.fill(255, 255, 255);
    ApplyJobEdits(picture.view(), job);
    EXPECT_FALSE(inkBox(picture).isNull());
    EXPECT_TRUE(picture.paddingIntact());
}

TEST(JobEdits, ImageFilesOfEveryColourDepth) {
    test::TempDir dir;
    struct Case {
        const char* what;
        QImage::Format format;
        QColor colour;
    };
    const Case cases[] = {
        {"1 bit", QImage::Format_Mono, QColor(255, 255, 255)},
        {"8 bits", QImage::Format_Indexed8, QColor(200, 100, 50)},
        {"24 bits", QImage::Format_RGB32, QColor(10, 20, 30)},
        {"32 bits", QImage::Format_ARGB32, QColor(90, 180, 250)},
    };
    for (const Case& c : cases) {
        JobEdits job;
        job.WaterImage =
            writeBmp(dir.file(QString::fromLatin1(c.what) + ".bmp"), 7, 5, c.colour, c.format);
        job.WaterImageLeft = 3;
        job.WaterImageTop = 2;
        job.WaterImageMode = bmMultiply; // onto white: the image's own colours
        Picture picture(12, 9);
        picture.fill(255, 255, 255);
        ApplyJobEdits(picture.view(), job);
        EXPECT_EQ(rgbAt(picture, 3, 2), (Rgb{c.colour.red(), c.colour.green(), c.colour.blue()}))
            << c.what;
        EXPECT_EQ(rgbAt(picture, 9, 6), (Rgb{c.colour.red(), c.colour.green(), c.colour.blue()}))
            << c.what;
        EXPECT_EQ(rgbAt(picture, 10, 7), (Rgb{255, 255, 255})) << c.what;
        EXPECT_EQ(rgbAt(picture, 2, 1), (Rgb{255, 255, 255})) << c.what;
    }
}

// A job whose image cannot be read raises, and the frame stays as it was even though the text
// and colour steps would have come first.
TEST(JobEdits, UnreadableImageRaisesAndLeavesThePicture) {
    test::TempDir dir;
    {
        QFile text(dir.file("notes.bmp"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("this is not a bitmap");
    }
    {
        QFile empty(dir.file("empty.bmp"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    {
        QImage png(8, 8, QImage::Format_RGB32);
        png.fill(Qt::red);
        ASSERT_TRUE(png.save(dir.file("picture.bmp"), "PNG"));
    }
    const QString paths[] = {dir.file("missing.bmp"), dir.file("notes.bmp"), dir.file("empty.bmp"),
                             dir.file("picture.bmp"), dir.path()};
    for (const QString& path : paths) {
        JobEdits job;
        job.WaterImage = path;
        job.WaterText = QStringLiteral("Text");
        job.Saturation = 0;
        Picture picture(50, 20);
        picture.randomize(3);
        const Picture original = picture;
        EXPECT_THROW(ApplyJobEdits(picture.view(), job), std::runtime_error) << path.toStdString();
        EXPECT_EQ(picture.bytes, original.bytes) << path.toStdString();
    }
}

// The decoded image may be kept between frames, but a file replaced or removed during a
// conversion must act at the very next frame.
TEST(JobEdits, ImageFileReplacedOrRemovedBetweenFrames) {
    test::TempDir dir;
    JobEdits job;
    job.WaterImage = writeBmp(dir.file("mark.bmp"), 6, 4, QColor(0, 255, 0));
    job.WaterImageMode = bmMultiply;

    const auto frame = [&] {
        Picture picture(10, 10);
        picture.fill(255, 255, 255);
        ApplyJobEdits(picture.view(), job);
        return rgbAt(picture, 1, 1);
    };
    EXPECT_EQ(frame(), (Rgb{0, 255, 0}));
    EXPECT_EQ(frame(), (Rgb{0, 255, 0}));

    // Same size, same file length, written at once: only the content tells them apart.
    writeBmp(job.WaterImage, 6, 4, QColor(255, 0, 0));
    EXPECT_EQ(frame(), (Rgb{255, 0, 0}));
    writeBmp(job.WaterImage, 6, 4, QColor(0, 255, 0));
    EXPECT_EQ(frame(), (Rgb{0, 255, 0}));

    ASSERT_TRUE(QFile::remove(job.WaterImage));
    EXPECT_THROW(frame(), std::runtime_error);
    EXPECT_THROW(frame(), std::runtime_error);
}

// The encoder's worker and the previews' players apply edits at the same time, with different
// images and texts.
TEST(JobEdits, ConcurrentCallsWithDifferentImages) {
    test::TempDir dir;
    const QColor colours[] = {QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(0, 0, 255),
                              QColor(255, 255, 0), QColor(0, 255, 255), QColor(255, 0, 255)};
    std::vector<JobEdits> jobs;
    for (int i = 0; i < 6; ++i) {
        JobEdits job;
        job.WaterImage = writeBmp(dir.file(QStringLiteral("mark%1.bmp").arg(i)), 5, 5, colours[i]);
        job.WaterImageMode = bmMultiply;
        job.WaterText = QStringLiteral("Preview %1").arg(i);
        job.WaterFont = QFont(QStringLiteral("DejaVu Sans"), 10 + i);
        job.WaterTextTop = 40; // below the image, which the check reads
        jobs.push_back(job);
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 60; ++round) {
                const int i = (t + round) % 6;
                Picture picture(120, 60);
                picture.fill(255, 255, 255);
                ApplyJobEdits(picture.view(), jobs[i]);
                const QColor& c = colours[i];
                if (rgbAt(picture, 2, 2) != Rgb{c.red(), c.green(), c.blue()}) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace quarn
