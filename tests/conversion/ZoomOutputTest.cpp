// The zoom modes and the disc targets as they come out of the real engine: options built by
// BuildOptions from a profile, a source and a job with crop margins, converted, and the
// output's frame size and display shape read back with ffprobe.
#include "conversion/BuildOptions.h"
#include "conversion/TlvFilesRecord.h"
#include "media/SingleConversion.h"

#include "Fixtures.h"
#include "MediaCheck.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace quarn;

namespace {

struct Margins {
    int top = 0, left = 0, bottom = 0, right = 0;
};

TlvFilesRecord job(const char* zoom, Margins m) {
    TlvFilesRecord j;
    j.ZoomMode = QLatin1String(zoom);
    j.CropTop = m.top;
    j.CropLeft = m.left;
    j.CropBottom = m.bottom;
    j.CropRight = m.right;
    return j;
}

ConversionProfile profile(const QString& format, const QString& encoder, const QString& size) {
    ConversionProfile p;
    p.format = format;
    p.para = {
        {"paraVideoSize", size},         {"paraVideoEncoder", encoder}, {"paraVideoBitRate", "800"},
        {"paraFrameRate", "as source"},  {"paraAudioEncoder", "mp2"},   {"paraChannel", "2"},
        {"paraSampleRate", "as source"}, {"paraAudioBitRate", "128"},   {"paraVolume", "256"}};
    return p;
}

double ratio(const QString& text) {
    const QStringList p = text.split(':');
    return p.size() == 2 && p[1].toDouble() != 0 ? p[0].toDouble() / p[1].toDouble() : 0;
}

// Builds the options for `source` and converts its first 0.4 s into `output`.
TTerminateInfo convert(const ConversionProfile& p, const TlvFilesRecord& j, const QString& source,
                       int width, int height, const QString& output, TOutputOptions* built) {
    TInputOptions in;
    in.FileName = source;
    in.DurationLimit = 400000;
    TOutputOptions out;
    out.FileName = output;
    BuildOptions(p, j, ProbeFacts{1, width, height, 1000000}, out, in, {});
    *built = out;
    SingleConversion conversion;
    return conversion.run(in, out);
}

struct ShapeCase {
    const char* zoom;
    Margins margins;
    const char* size;
    bool wideSource; // 1280x720, else 320x240
    const char* dar; // what the builder meant for the whole frame
};

// With or without margins, every zoom mode gives square pixels in the frame it asked for: the
// letterbox's bars, the pan and scan's cut and the centred picture keep the picture's shape.
TEST(ZoomOutput, DisplayShapeIsTheOneTheBuilderMeantWithAndWithoutMargins) {
    const ShapeCase cases[] = {
        {"lbox", {}, "320x240", true, "4:3"},
        {"lbox", {0, 200, 0, 0}, "320x240", true, "4:3"},
        {"lbox", {10, 20, 10, 20}, "320x240", true, "4:3"},
        {"lbox", {100, 0, 60, 0}, "320x240", true, "4:3"},
        {"lbox", {40, 0, 0, 0}, "1280x720", false, "16:9"},
        {"pan", {}, "320x240", true, "4:3"},
        {"pan", {0, 200, 0, 0}, "320x240", true, "4:3"},
        {"pan", {100, 0, 60, 0}, "320x240", true, "4:3"},
        {"center", {}, "320x240", true, "4:3"},
        {"center", {10, 20, 10, 20}, "320x240", true, "4:3"},
        {"full", {0, 200, 0, 0}, "320x240", true, "4:3"},
        {"full", {40, 0, 0, 0}, "1280x720", false, "16:9"},
    };
    test::TempDir dir;
    int n = 0;
    for (const ShapeCase& c : cases) {
        const Margins& m = c.margins;
        SCOPED_TRACE(QStringLiteral("%1 crop %2,%3,%4,%5 into %6")
                         .arg(c.zoom)
                         .arg(m.top)
                         .arg(m.left)
                         .arg(m.bottom)
                         .arg(m.right)
                         .arg(c.size)
                         .toStdString());
        const QString source = c.wideSource ? fixtures::borders1280x720() : fixtures::h264AacMp4();
        const QString output = dir.file(QStringLiteral("shape%1.mp4").arg(n++));
        TOutputOptions built;
        const TTerminateInfo end =
            convert(profile("mp4", "mpeg4", c.size), job(c.zoom, m), source,
                    c.wideSource ? 1280 : 320, c.wideSource ? 720 : 240, output, &built);
        ASSERT_TRUE(end.Finished) << end.ErrorText.toStdString();
        const test::ProbedFile probed = test::ffprobe(output);
        ASSERT_TRUE(probed.ok) << probed.error.toStdString();
        const test::ProbedStream* v = probed.first("video");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(QStringLiteral("%1x%2").arg(v->width).arg(v->height).toStdString(), c.size);
        EXPECT_EQ(v->sampleAspect.toStdString(), "1:1") << "vf " << built.vf.toStdString();
        EXPECT_EQ(v->displayAspect.toStdString(), c.dar) << "vf " << built.vf.toStdString();
    }
}

struct DiscCase {
    const char* format;
    const char* encoder;
    const char* size;
    const char* bitRate; // the catalogue's default for the disc
    const char* frameRate;
    const char* codec; // ffprobe's
};

// Every disc target converts with crop margins in every zoom mode the editor offers, into the
// frame size the profile asks for.
TEST(ZoomOutput, EveryDiscTargetConvertsWithCropMargins) {
    const DiscCase discs[] = {
        {"pal-dvd", "mpeg2video", "720x576", "6000", "25", "mpeg2video"},
        {"ntsc-dvd", "mpeg2video", "720x480", "6000", "29.97", "mpeg2video"},
        {"pal-dvd", "mpeg2video", "352x288", "6000", "25", "mpeg2video"},
        {"pal-svcd", "mpeg2video", "480x576", "2040", "25", "mpeg2video"},
        {"ntsc-svcd", "mpeg2video", "480x480", "2040", "29.97", "mpeg2video"},
        {"pal-vcd", "mpeg1video", "352x288", "1150", "25", "mpeg1video"},
        {"ntsc-vcd", "mpeg1video", "352x240", "1150", "29.97", "mpeg1video"},
        // MPEG-2 under any other container keyword means the DVD target with the norm decided
        // from the source's rate.
        {"mpeg", "mpeg2video", "720x576", "6000", "25", "mpeg2video"},
        {"mpeg", "mpeg2video", "1280x720", "6000", "25", "mpeg2video"},
    };
    const Margins margins{10, 20, 30, 40};
    test::TempDir dir;
    int n = 0;
    for (const DiscCase& d : discs) {
        for (const char* zoom : {"full", "lbox", "pan"}) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(d.format, d.size, zoom).toStdString());
            const QString output = dir.file(QStringLiteral("disc%1.mpg").arg(n++));
            TOutputOptions built;
            ConversionProfile p = profile(d.format, d.encoder, d.size);
            p.para["paraVideoBitRate"] = QLatin1String(d.bitRate);
            p.para["paraFrameRate"] = QLatin1String(d.frameRate);
            const TTerminateInfo end = convert(p, job(zoom, margins), fixtures::borders1280x720(),
                                               1280, 720, output, &built);
            ASSERT_TRUE(end.Finished) << end.ErrorText.toStdString();
            const test::ProbedFile probed = test::ffprobe(output);
            ASSERT_TRUE(probed.ok) << probed.error.toStdString();
            const test::ProbedStream* v = probed.first("video");
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->codec.toStdString(), d.codec);
            EXPECT_EQ(QStringLiteral("%1x%2").arg(v->width).arg(v->height).toStdString(), d.size);
            // MPEG-1 and MPEG-2 store the shape as one of a few codes: the nearest one to the
            // square-pixel frame.
            const QStringList wh = QString::fromLatin1(d.size).split('x');
            EXPECT_NEAR(ratio(v->displayAspect), wh[0].toDouble() / wh[1].toDouble(), 0.1)
                << v->displayAspect.toStdString() << " vf " << built.vf.toStdString();
        }
    }
}

} // namespace
