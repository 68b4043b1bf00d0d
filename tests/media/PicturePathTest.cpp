// What comes out of the picture and sound paths: letterbox bars where they belong, crop
// before scale, volume, start offset, the frame hook's write-back and its failure.
#include "Fixtures.h"
#include "MediaCheck.h"
#include "TempDir.h"

#include "media/SingleConversion.h"
#include "media/TFFmpegVCL.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quarn;

namespace {

// Each channel may differ by up to `tolerance` (default 40), which absorbs lossy coding and colour
// conversion.
bool near(QRgb a, QColor b, int tolerance = 40) {
    return std::abs(qRed(a) - b.red()) <= tolerance &&
           std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

::testing::AssertionResult colourAt(const QImage& img, int x, int y, QColor want) {
    // Returning an AssertionResult lets a failing check print the pixel's position, its actual
    // colour and the expected one.
    const QRgb got = img.pixel(x, y);
    if (near(got, want)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << qRed(got)
                                         << "," << qGreen(got) << "," << qBlue(got) << ", expected "
                                         << want.red() << "," << want.green() << "," << want.blue();
}

TTerminateInfo convert(const TInputOptions& in, const TOutputOptions& out,
                       TCustomHookEvent hook = {}) {
    // The hook defaults to empty, so conversions without CustomHook pass nothing.
    SingleConversion conversion;
    conversion.hook = std::move(hook);
    return conversion.run(in, out);
}

TInputOptions input(const QString& file) {
    TInputOptions in;
    in.FileName = file;
    return in;
}

// Lossless-enough output for pixel checks.
TOutputOptions pictureOutput(const QString& file) {
    TOutputOptions out;
    // libx264 with the ultrafast preset at 4 Mbit/s, so that flat colour areas come back close to
    // the source.
    out.FileName = file;
    out.vcodec = "libx264";
    out.vpre = "libx264-ultrafast";
    out.vb = 4000000;
    return out;
}

const QColor kBlack(0, 0, 0), kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);

TEST(PicturePath, LetterboxScalesThenPadsWithBars) {
    // 1280x720 into a 320x240 letterbox: s 320x180, aspect 320:180, pad=320:240:0:30.
    test::TempDir dir;
    TOutputOptions out = pictureOutput(dir.file("lbox.mp4"));
    out.s = "320x180";
    out.aspect = "320:180";
    out.vf = "pad=320:240:0:30";
    const TTerminateInfo end = convert(input(fixtures::borders1280x720()), out);
    ASSERT_TRUE(end.Finished) << end.ErrorText.toStdString();

    const test::ProbedFile probed = test::ffprobe(out.FileName);
    const test::ProbedStream* v = probed.first("video");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->width, 320);
    EXPECT_EQ(v->height, 240);
    EXPECT_EQ(v->displayAspect, "4:3"); // the bars add to the frame; the picture keeps 16:9

    // The output is 320x240: bars at rows 0–29 and 210–239, with the 180-row picture between them
    // (30 + 180 = 210).
    const QImage img = test::decodeFrame(out.FileName);
    ASSERT_EQ(img.size(), QSize(320, 240));
    for (int x : {0, 160, 319}) {
        EXPECT_TRUE(colourAt(img, x, 2, kBlack)); // top bar
        EXPECT_TRUE(colourAt(img, x, 27, kBlack));
        EXPECT_TRUE(colourAt(img, x, 213, kBlack)); // bottom bar
        EXPECT_TRUE(colourAt(img, x, 237, kBlack));
    }
    // The source's 40-pixel border scaled by 320/1280 is 10 pixels wide. Rows 30–39 of the picture
    // are red, and so are columns 0–9 and 310–319.
    EXPECT_TRUE(colourAt(img, 160, 34, kRed));    // the 10-pixel red border, just under the bar
    EXPECT_TRUE(colourAt(img, 3, 120, kRed));     // left border
    EXPECT_TRUE(colourAt(img, 316, 120, kRed));   // right border
    EXPECT_TRUE(colourAt(img, 160, 205, kRed));   // bottom border, just above the bar
    EXPECT_TRUE(colourAt(img, 160, 120, kGreen)); // the field
    // Scaling (40, 40) by 1/4 gives (10, 10), and shifting by the 30-row bar gives (10, 40). Point
    // (20, 50) therefore lies inside the square.
    EXPECT_TRUE(colourAt(img, 20, 50, kBlue));    // the square at (40, 40) of the source
}

TEST(PicturePath, CropComesBeforeScale) {
    // Cropping the 40-pixel border away and scaling the rest to 320x240 leaves no red.
    test::TempDir dir;
    TOutputOptions out = pictureOutput(dir.file("crop.mp4"));
    // Removing 40 from each side leaves 1200x640, which is then scaled to 320x240. If scaling ran
    // first, red would survive at the edges.
    out.croptop = out.cropbottom = out.cropleft = out.cropright = 40;
    out.s = "320x240";
    out.aspect = "4:3";
    const TTerminateInfo end = convert(input(fixtures::borders1280x720()), out);
    ASSERT_TRUE(end.Finished) << end.ErrorText.toStdString();
    const QImage img = test::decodeFrame(out.FileName);
    ASSERT_EQ(img.size(), QSize(320, 240));
    // After cropping, the blue square starts at the picture's top-left corner, so (6, 10) is blue.
    EXPECT_TRUE(colourAt(img, 6, 10, kBlue));
    EXPECT_TRUE(colourAt(img, 316, 3, kGreen));
    EXPECT_TRUE(colourAt(img, 3, 236, kGreen));
    EXPECT_TRUE(colourAt(img, 316, 236, kGreen));
    // The requested 4:3 aspect must show up as the display aspect ratio.
    EXPECT_EQ(test::ffprobe(out.FileName).first("video")->displayAspect, "4:3");
}

TEST(SoundPath, Volume512DoublesTheLevel) {
    test::TempDir dir;
    TOutputOptions plain;
    plain.FileName = dir.file("plain.wav");
    TOutputOptions louder = plain;
    louder.FileName = dir.file("louder.wav");
    louder.vol = 512;
    ASSERT_TRUE(convert(input(fixtures::quietToneWav()), plain).Finished);
    ASSERT_TRUE(convert(input(fixtures::quietToneWav()), louder).Finished);
    const double before = test::meanVolumeDb(plain.FileName);
    const double after = test::meanVolumeDb(louder.FileName);
    ASSERT_FALSE(std::isnan(before));
    ASSERT_FALSE(std::isnan(after));
    // 512 is expected to double the amplitude, which raises the mean level by 20·log10(2) ≈ 6.02
    // dB, within 0.2 dB.
    EXPECT_NEAR(after - before, 20 * std::log10(2.0), 0.2);
}

TEST(Timeline, StartOffsetGivesTheLastPartOfTheSource) {
    // The source is red for 10 s and blue for the last 2 s.
    test::TempDir dir;
    TInputOptions in = input(fixtures::redThenBlue12s());
    // StartOffset is in microseconds: 10000000 is 10 s, leaving the blue last 2 s of the 12 s
    // source.
    in.StartOffset = 10000000;
    TOutputOptions out = pictureOutput(dir.file("tail.mkv"));
    out.acodec = "libfaac";
    QList<TProgressInfo> progress;
    SingleConversion conversion;
    conversion.onProgress = [&](const TProgressInfo& p) { progress << p; };
    const TTerminateInfo end = conversion.run(in, out);
    ASSERT_TRUE(end.Finished) << end.ErrorText.toStdString();

    const test::ProbedFile probed = test::ffprobe(out.FileName);
    ASSERT_TRUE(probed.ok);
    EXPECT_NEAR(probed.first("video")->duration, 2.0, 0.041);
    EXPECT_NEAR(probed.first("audio")->duration, 2.0, 0.05);
    // Picture and sound must start together, within 0.04 s.
    EXPECT_NEAR(probed.first("video")->start, probed.first("audio")->start, 0.04);
    EXPECT_TRUE(colourAt(test::decodeFrame(out.FileName), 80, 60, kBlue));
    ASSERT_FALSE(progress.isEmpty());
    // Progress counts time in the output, about 2000000 µs = 2 s, not the source's 12 s.
    EXPECT_NEAR(progress.last().TotalTime, 2000000, 50000);
}

TEST(Timeline, DurationLimitStopsReading) {
    test::TempDir dir;
    TInputOptions in = input(fixtures::redThenBlue12s());
    // 1 s in, 1.5 s long, so both the picture and the sound must last about 1.5 s.
    in.StartOffset = 1000000;
    in.DurationLimit = 1500000;
    TOutputOptions out = pictureOutput(dir.file("part.mp4"));
    ASSERT_TRUE(convert(in, out).Finished);
    const test::ProbedFile probed = test::ffprobe(out.FileName);
    EXPECT_NEAR(probed.first("video")->duration, 1.5, 0.041);
    EXPECT_NEAR(probed.first("audio")->duration, 1.5, 0.05);

    // Frames read past the limit are not handed to the hook.
    int hooked = 0;
    out.FileName = dir.file("hooked.mp4");
    out.CustomHook = true;
    ASSERT_TRUE(convert(in, out, [&](TFFmpegVCL*, THookInfo*) { ++hooked; }).Finished);
    const int frames = test::ffprobe(out.FileName).first("video")->packets;
    // The hook must see at least every frame written, and at most three more that were decoded
    // before reading stopped.
    EXPECT_GE(hooked, frames);
    EXPECT_LE(hooked, frames + 3);
}

// Averages qGray over every fourth pixel of every fourth row.
double meanBrightness(const QImage& img) {
    double sum = 0;
    for (int y = 0; y < img.height(); y += 4) {
        for (int x = 0; x < img.width(); x += 4) {
            sum += qGray(img.pixel(x, y));
        }
    }
    // The divisor uses integer quarters, which equals the number of samples when both sides are
    // multiples of 4. For 320x240 it is 80·60 = 4800.
    return sum / ((img.height() / 4) * (img.width() / 4));
}

TEST(FrameHook, WriteBackChangesThePicture) {
    test::TempDir dir;
    TOutputOptions out = pictureOutput(dir.file("white.mp4"));
    out.CustomHook = true;
    QSize seen;
    int frames = 0;
    const TTerminateInfo end =
        convert(input(fixtures::h264AacMp4()), out, [&](TFFmpegVCL*, THookInfo* info) {
            seen = info->Bitmap->size();
            frames = info->FrameNumber;
            EXPECT_TRUE(info->WriteBack);
            info->Bitmap->fill(Qt::white);
        });
    ASSERT_TRUE(end.Finished) << end.ErrorText.toStdString();
    EXPECT_EQ(seen, QSize(320, 240)); // the source's size
    // The last FrameNumber seen must be 75, so frames are counted from 1 with none skipped.
    EXPECT_EQ(frames, 75);            // every decoded frame, counted from 1
    EXPECT_GT(meanBrightness(test::decodeFrame(out.FileName, 1.0)), 250);
}

TEST(FrameHook, AThrowingHandlerLeavesTheFrameAsDecoded) {
    test::TempDir dir;
    TOutputOptions plain = pictureOutput(dir.file("plain.mp4"));
    TOutputOptions hooked = pictureOutput(dir.file("hooked.mp4"));
    hooked.CustomHook = true;
    ASSERT_TRUE(convert(input(fixtures::h264AacMp4()), plain).Finished);

    SingleConversion conversion;
    QStringList log;
    // Log lines are collected so that each hook error can be counted.
    QObject::connect(&conversion.encoder(), &TFFmpegVCL::OnLog,
                     [&](const QString& line) { log << line; });
    conversion.hook = [](TFFmpegVCL*, THookInfo* info) {
        info->Bitmap->fill(Qt::white); // drawn, then discarded because of the error
        throw std::runtime_error("boom");
    };
    const TTerminateInfo end = conversion.run(input(fixtures::h264AacMp4()), hooked);
    ASSERT_TRUE(end.Finished) << end.ErrorText.toStdString();
    // The conversion must still finish, logging the error once for each of the 75 frames.
    EXPECT_EQ(log.count("Error occurs OnCustomHook: boom"), 75);

    const QImage a = test::decodeFrame(plain.FileName, 1.0);
    const QImage b = test::decodeFrame(hooked.FileName, 1.0);
    ASSERT_EQ(a.size(), b.size());
    // The hooked output must match the plain one in brightness, showing that the white fill was
    // discarded.
    EXPECT_NEAR(meanBrightness(a), meanBrightness(b), 1.0);
}

TEST(FrameHook, StopFlagEndsHookingButNotTheConversion) {
    test::TempDir dir;
    TOutputOptions out = pictureOutput(dir.file("stop.mp4"));
    out.CustomHook = true;
    int calls = 0;
    const TTerminateInfo end =
        convert(input(fixtures::h264AacMp4()), out, [&](TFFmpegVCL*, THookInfo* info) {
            ++calls;
            // Setting StopHook on frame 5 must stop further hook calls after that frame.
            info->StopHook = info->FrameNumber == 5;
        });
    ASSERT_TRUE(end.Finished);
    EXPECT_EQ(calls, 5);
    // The conversion still runs to the end of the 3 s source.
    EXPECT_NEAR(test::ffprobe(out.FileName).first("video")->duration, 3.0, 0.041);
}

TEST(FrameHook, IdentityHookKeepsThePicture) {
    test::TempDir dir;
    TOutputOptions plain = pictureOutput(dir.file("plain.mp4"));
    TOutputOptions hooked = pictureOutput(dir.file("identity.mp4"));
    hooked.CustomHook = true;
    ASSERT_TRUE(convert(input(fixtures::borders1280x720()), plain).Finished);
    // identityHook hands each frame back unchanged, so the border, the field and the blue square
    // must keep their colours at full size.
    ASSERT_TRUE(convert(input(fixtures::borders1280x720()), hooked, identityHook()).Finished);
    const QImage b = test::decodeFrame(hooked.FileName);
    EXPECT_TRUE(colourAt(b, 10, 10, kRed));
    EXPECT_TRUE(colourAt(b, 640, 360, kGreen));
    EXPECT_TRUE(colourAt(b, 60, 60, kBlue));
}

} // namespace
