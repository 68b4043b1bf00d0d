// Sources as phones, broadcasts, camcorders, DVDs and HDR films make them, each made here by the
// ffmpeg tool (small and short), built into options by BuildOptions with the shipped MKV
// profile (640x480, letter box) and converted by the real engine; every output is checked on its
// pixels against what the ffmpeg tool shows of the source.
#include "catalogue/ProfileStore.h"
#include "conversion/BuildOptions.h"
#include "conversion/TlvFilesRecord.h"
#include "media/ProbeEngine.h"
#include "media/SingleConversion.h"

#include "MediaCheck.h"
#include "TempDir.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace quarn;

namespace {

enum class Check {
    Upright,    // the picture the ffmpeg tool shows (turned, squeezed, cropped), a square square
    Woven,      // no combed frame left
    ToneMapped, // the luma and colour of the SDR picture the HDR one was made from
};

struct Margins {
    int top = 0, bottom = 0;
};

struct Row {
    const char* name;
    // ffmpeg command lines run in the row's folder, in order; the last one writes `source`.
    std::vector<const char*> steps;
    const char* source;
    Check check;
    Margins crop = {};
    // Upright: the tool's filters (after its own turn) that give the picture as cropped.
    const char* toolCrop = "";
};

// A white 96x96 square and a red mark in the top left corner on black.
#define SHAPES(size, sq, mark)                                                                     \
    "color=black:s=" size ":r=25:d=1,drawbox=" sq ":c=white:t=fill,"                               \
    "drawbox=" mark ":c=red:t=fill"

const Row rows[] = {
    {"phone clip turned 90°",
     {"-f lavfi -i " SHAPES("320x240", "x=60:y=40:w=96:h=96",
                            "x=8:y=8:w=40:h=20") " -c:v libx264 -pix_fmt yuv420p stored.mp4",
      "-i stored.mp4 -c copy -metadata:s:v:0 rotate=90 phone.mp4"},
     "phone.mp4",
     Check::Upright},
    {"phone clip turned 180°",
     {"-f lavfi -i " SHAPES("320x240", "x=60:y=40:w=96:h=96",
                            "x=8:y=8:w=40:h=20") " -c:v libx264 -pix_fmt yuv420p stored.mp4",
      "-i stored.mp4 -c copy -metadata:s:v:0 rotate=180 phone.mp4"},
     "phone.mp4",
     Check::Upright},
    {"phone clip turned 270°",
     {"-f lavfi -i " SHAPES("320x240", "x=60:y=40:w=96:h=96",
                            "x=8:y=8:w=40:h=20") " -c:v libx264 -pix_fmt yuv420p stored.mp4",
      "-i stored.mp4 -c copy -metadata:s:v:0 rotate=270 phone.mp4"},
     "phone.mp4",
     Check::Upright},
    // Drawn in square pixels at the size shown, then squeezed into 360x288 stored pixels.
    {"anamorphic 16:9 MPEG-2",
     {"-f lavfi -i " SHAPES(
         "512x288", "x=100:y=60:w=96:h=96",
         "x=8:y=8:w=40:h=20") ",scale=360:288,setsar=64/45 -c:v mpeg2video -q:v 2 dvd.mpg"},
     "dvd.mpg",
     Check::Upright},
    {"anamorphic 4:3 MPEG-2",
     {"-f lavfi -i " SHAPES(
         "384x288", "x=100:y=60:w=96:h=96",
         "x=8:y=8:w=40:h=20") ",scale=360:288,setsar=16/15 -c:v mpeg2video -q:v 2 dvd.mpg"},
     "dvd.mpg",
     Check::Upright},
    {"black bars cropped off",
     {"-f lavfi -i " SHAPES("320x240", "x=60:y=70:w=96:h=96",
                            "x=8:y=38:w=40:h=20") " -c:v libx264 -pix_fmt yuv420p bars.mp4"},
     "bars.mp4",
     Check::Upright,
     {30, 30},
     "crop=320:180:0:30"},
    // 29.97 interlaced frames at the output's size: nothing but a deinterlacer weaves them.
    {"broadcast, top field first",
     {"-f lavfi -i testsrc2=s=640x480:r=60000/1001:d=1 -vf interlace=scan=tff -c:v mpeg2video "
      "-flags +ilme+ildct -top 1 -q:v 2 tff.ts"},
     "tff.ts",
     Check::Woven},
    {"camcorder, bottom field first",
     {"-f lavfi -i testsrc2=s=640x480:r=60000/1001:d=1 -vf interlace=scan=bff -c:v mpeg2video "
      "-flags +ilme+ildct -top 0 -q:v 2 bff.ts"},
     "bff.ts",
     Check::Woven},
    // The SDR picture (white at 100 cd/m²) carried in PQ and in HLG, 10 bits, BT.2020.
    {"HDR10 (PQ)",
     {"-f lavfi -i testsrc2=s=320x240:r=25:d=1 -c:v libx264 -pix_fmt yuv420p -qp 0 sdr.mkv",
      "-i sdr.mkv -vf zscale=tin=bt709:min=bt709:pin=bt709:rin=tv:t=smpte2084:m=bt2020nc:"
      "p=bt2020:r=tv:npl=100,format=yuv420p10le -c:v libx264 -profile:v high10 -crf 8 "
      "-color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc hdr.mkv"},
     "hdr.mkv",
     Check::ToneMapped},
    {"HLG",
     {"-f lavfi -i testsrc2=s=320x240:r=25:d=1 -c:v libx264 -pix_fmt yuv420p -qp 0 sdr.mkv",
      "-i sdr.mkv -vf zscale=tin=bt709:min=bt709:pin=bt709:rin=tv:t=arib-std-b67:m=bt2020nc:"
      "p=bt2020:r=tv:npl=100,format=yuv420p10le -c:v libx264 -profile:v high10 -crf 8 "
      "-color_primaries bt2020 -color_trc arib-std-b67 -colorspace bt2020nc hdr.mkv"},
     "hdr.mkv",
     Check::ToneMapped},
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.name;
}

// The shipped settings' current profile: MKV, 640x480, letter box.
ConversionProfile shippedProfile() {
    ProfileStore store(IniFile(QStringLiteral(QUARN_SOURCE_DIR "/data/quarnmkvconverter.ini")),
                       QStringLiteral(QUARN_SOURCE_DIR "/data/quarnmkvformat.ini"));
    return store.current();
}

// The rectangle the letter box leaves for the picture: inside the last pad of `vf`.
QRect pictureRect(const QString& vf) {
    const QRegularExpression pad("pad=(\\d+):(\\d+):(\\d+):(\\d+)$");
    const QRegularExpressionMatch m = pad.match(vf);
    if (!m.hasMatch()) {
        return {};
    }
    const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
    const int x = m.captured(3).toInt(), y = m.captured(4).toInt();
    return QRect(x, y, w - 2 * x, h - 2 * y);
}

double meanLuma(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum += 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
        }
    }
    return sum / (image.width() * image.height());
}

// The bounds of the white pixels.
QRect whiteArea(const QImage& image) {
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 160 && qGreen(p) > 160 && qBlue(p) > 160) {
                area |= QRect(x, y, 1, 1);
            }
        }
    }
    return area;
}

class SourcePicture : public ::testing::TestWithParam<Row> {};

TEST_P(SourcePicture, ComesOutAsAViewerSeesIt) {
    const Row& row = GetParam();
    test::TempDir dir;
    for (const char* step : row.steps) {
        QStringList args = QString::fromUtf8(step).split(QLatin1Char(' '));
        args.last() = dir.file(args.last());
        const int input = int(args.indexOf(QStringLiteral("-i")));
        if (args.value(input + 1).endsWith(QStringLiteral(".mp4")) ||
            args.value(input + 1).endsWith(QStringLiteral(".mkv"))) {
            args[input + 1] = dir.file(args[input + 1]);
        }
        ASSERT_EQ(test::ffmpegTool(args).toStdString(), "") << step;
    }
    const QString source = dir.file(QString::fromUtf8(row.source));

    ProbeEngine probe;
    ASSERT_TRUE(probe.LoadFile(source));
    TlvFilesRecord job;
    const ConversionProfile profile = shippedProfile();
    job.ZoomMode = profile.zoom();
    job.CropTop = row.crop.top;
    job.CropBottom = row.crop.bottom;
    TInputOptions in;
    in.FileName = source;
    TOutputOptions out;
    out.FileName = dir.file(QStringLiteral("out.mkv"));
    BuildOptions(profile, job, probeFacts(probe), out, in, {});
    SingleConversion conversion;
    const TTerminateInfo end = conversion.run(in, out);
    ASSERT_TRUE(end.Finished) << end.ErrorText.toStdString();

    const test::ProbedFile probed = test::ffprobe(out.FileName);
    ASSERT_TRUE(probed.ok) << probed.error.toStdString();
    const test::ProbedStream* v = probed.first("video");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(QStringLiteral("%1x%2").arg(v->width).arg(v->height), QStringLiteral("640x480"));
    const QImage output = test::decodeFrame(out.FileName, 0.5);
    ASSERT_FALSE(output.isNull());
    const QRect inner = pictureRect(out.vf);
    ASSERT_TRUE(inner.isValid()) << out.vf.toStdString();
    const QImage picture = output.copy(inner);

    switch (row.check) {
    case Check::Upright: {
        QString tool = QString::fromUtf8(row.toolCrop);
        tool += QStringLiteral("%1scale=%2:%3")
                    .arg(tool.isEmpty() ? "" : ",")
                    .arg(inner.width())
                    .arg(inner.height());
        const QImage expected = test::decodeFrame(source, 0.5, tool);
        ASSERT_EQ(expected.size(), picture.size());
        EXPECT_LT(test::meanDifference(picture, expected), 6.0) << "vf " << out.vf.toStdString();
        const QRect square = whiteArea(picture);
        ASSERT_TRUE(square.isValid());
        EXPECT_NEAR(double(square.width()) / square.height(), 1.0, 0.05)
            << square.width() << "x" << square.height() << " vf " << out.vf.toStdString();
        break;
    }
    case Check::Woven: {
        const test::Interlacing before = test::detectInterlacing(source);
        ASSERT_GT(before.interlaced, before.frames * 8 / 10) << "the source is not interlaced";
        const test::Interlacing after = test::detectInterlacing(out.FileName);
        ASSERT_GT(after.frames, 0);
        EXPECT_LE(after.interlaced, after.frames / 5)
            << after.interlaced << " of " << after.frames << " frames combed";
        break;
    }
    case Check::ToneMapped: {
        const QImage sdr =
            test::decodeFrame(dir.file("sdr.mkv"), 0.5,
                              QStringLiteral("scale=%1:%2").arg(inner.width()).arg(inner.height()));
        ASSERT_EQ(sdr.size(), picture.size());
        EXPECT_NEAR(meanLuma(picture) / meanLuma(sdr), 1.0, 0.1);
        EXPECT_NEAR(test::colourfulness(picture) / test::colourfulness(sdr), 1.0, 0.2);
        EXPECT_EQ(v->colorTransfer.toStdString(), "bt709");
        EXPECT_EQ(v->colorPrimaries.toStdString(), "bt709");
        EXPECT_EQ(v->colorSpace.toStdString(), "bt709");
        EXPECT_EQ(v->pixelFormat.toStdString(), "yuv420p");
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, SourcePicture, ::testing::ValuesIn(rows));

} // namespace
