// The kind a failed task carries: told from the error code where the failure happened, never
// from the text. Real conversions of the fixtures that fail for real reasons.
#include "Fixtures.h"
#include "TempDir.h"

#include "media/MediaEvents.h"
#include "media/SingleConversion.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

extern "C" {
#include <libavutil/error.h>
}

using namespace quarn;

namespace {

TEST(ErrorKinds, OutputFileErrorsByTheirNumbers) {
    const struct {
        int error;
        TErrorKind kind;
    } cases[] = {
        {AVERROR(ENOSPC), TErrorKind::DiskFull},
        {ENOSPC, TErrorKind::DiskFull}, // errno itself, as the file moves give it
        {AVERROR(EDQUOT), TErrorKind::DiskFull},
        {AVERROR(EFBIG), TErrorKind::DiskFull},
        {AVERROR(EACCES), TErrorKind::NotWritable},
        {AVERROR(EPERM), TErrorKind::NotWritable},
        {AVERROR(EROFS), TErrorKind::NotWritable},
        {AVERROR(ENOENT), TErrorKind::NotWritable},
        {ENOTDIR, TErrorKind::NotWritable},
        {AVERROR(EIO), TErrorKind::Other},
        {AVERROR(EINVAL), TErrorKind::Other},
        {EEXIST, TErrorKind::Other},
        {AVERROR(EISDIR), TErrorKind::Other}, // the name is a folder: not the folder's fault
        // FFmpeg's own codes are no system error numbers.
        {AVERROR_EOF, TErrorKind::Other},
        {AVERROR_INVALIDDATA, TErrorKind::Other},
        {AVERROR_EXTERNAL, TErrorKind::Other},
        {0, TErrorKind::Other},
        {INT_MIN, TErrorKind::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outputFileErrorKind(c.error), c.kind) << c.error;
    }
}

// The options these conversions set.
struct Wanted {
    QString f = {}, vcodec = {}, acodec = {}, s = {};
    int ar = -1, ac = -1;
    bool vn = false;
    TOutputOptions options() const {
        TOutputOptions out;
        out.f = f;
        out.vcodec = vcodec;
        out.acodec = acodec;
        out.s = s;
        out.ar = ar;
        out.ac = ac;
        out.vn = vn;
        return out;
    }
};

TEST(ErrorKinds, RealFailuresCarryTheirKind) {
    test::TempDir dir;
    QFile plain(dir.file("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly)); // a file where a folder is expected
    plain.close();
    struct Case {
        const char* name;
        QString source;
        QString output;
        Wanted wanted;
        TErrorKind kind;
    };
    QList<Case> cases = {
        {"a good conversion",
         fixtures::h264AacMp4(),
         dir.file("good.mkv"),
         {.vcodec = "mpeg4"},
         TErrorKind::None},
        // ENOTDIR: beyond any permission, root's too.
        {"a folder that is a file",
         fixtures::h264AacMp4(),
         dir.file("plain/out.mkv"),
         {.vcodec = "mpeg4"},
         TErrorKind::NotWritable},
        // The DV muxer refuses a file without a picture (with -1, which is EPERM).
        {"DV without a picture",
         fixtures::audioOnlyMp3(),
         dir.file("sound.dv"),
         {.vcodec = "dvvideo", .acodec = "pcm_s16le", .ar = 48000, .ac = 2},
         TErrorKind::OutputNotSetUp},
        {"sound only from a file without sound",
         fixtures::videoOnly(),
         dir.file("none.mp2"),
         {.acodec = "mp2", .vn = true},
         TErrorKind::OutputNotSetUp},
        // H.263 takes five sizes; DV those of its systems.
        {"H.263 at 320x240",
         fixtures::h264AacMp4(),
         dir.file("h263.mkv"),
         {.vcodec = "h263", .s = "320x240"},
         TErrorKind::FrameSizeRefused},
        {"DV at 640x480",
         fixtures::h264AacMp4(),
         dir.file("small.dv"),
         {.vcodec = "dvvideo", .acodec = "pcm_s16le", .s = "640x480", .ar = 48000, .ac = 2},
         TErrorKind::FrameSizeRefused},
        // AMR-NB takes 8 kHz mono only, and has no lists for the engine to choose from.
        {"AMR-NB at 22050 Hz",
         fixtures::audioOnlyMp3(),
         dir.file("fast.3gp"),
         {.acodec = "libopencore_amrnb", .ar = 22050, .ac = 1, .vn = true},
         TErrorKind::SampleRateRefused},
        {"AMR-NB in stereo",
         fixtures::audioOnlyMp3(),
         dir.file("stereo.3gp"),
         {.acodec = "libopencore_amrnb", .ar = 8000, .ac = 2, .vn = true},
         TErrorKind::ChannelsRefused},
        // Refused options of another kind.
        {"a frame size that is no size",
         fixtures::h264AacMp4(),
         dir.file("huge.mkv"),
         {.s = "huge"},
         TErrorKind::Other},
    };
    // The full device: every write fails with ENOSPC, at the latest when the trailer is
    // flushed. Named as a device, so the container is given.
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        cases.append({"a full disk",
                      fixtures::h264AacMp4(),
                      QStringLiteral("/dev/full"),
                      {.f = "matroska", .vcodec = "mpeg4"},
                      TErrorKind::DiskFull});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TInputOptions in;
        in.FileName = c.source;
        TOutputOptions out = c.wanted.options();
        out.FileName = c.output;
        SingleConversion conversion;
        const TTerminateInfo end = conversion.run(in, out);
        EXPECT_EQ(end.Failed, c.kind != TErrorKind::None) << end.ErrorText.toStdString();
        EXPECT_EQ(end.Kind, c.kind) << end.ErrorText.toStdString();
    }
}

} // namespace
