// The probe against the generated fixtures, and its answers when there is nothing to answer.
#include "Fixtures.h"

#include "media/LinkedEngine.h"
#include "media/TAVProbe.h"

#include <gtest/gtest.h>

using namespace quarn;

namespace {

// The H.264/AAC MP4 fixture is probed for its container facts, its stream counts and indexes, its
// metadata tags and the details of each stream.
TEST(Probe, DescribesAnMp4WithVideoAndAudio) {
    const auto probeOwner = linkedEngine().createProbe();
    // The reference borrows from probeOwner, so it must not outlive it.
    TAVProbe& probe = *probeOwner;
    // ASSERT ends the test on failure, so the checks below never run against an unloaded probe,
    // whose answers would be -1 and empty.
    ASSERT_TRUE(probe.LoadFile(fixtures::h264AacMp4()));
    EXPECT_EQ(probe.ProbedFileName(), fixtures::h264AacMp4());
    EXPECT_TRUE(probe.FormatShortName().contains("mp4"));
    EXPECT_EQ(probe.StreamCount(), 2);
    EXPECT_EQ(probe.VideoStreamCount(), 1);
    EXPECT_EQ(probe.AudioStreamCount(), 1);
    // Stream indexes are positions in the file: the video stream is 0 and the audio stream is 1,
    // as IsVideoStream(0) and IsAudioStream(1) confirm.
    EXPECT_EQ(probe.DefaultVideoStream(), 0);
    EXPECT_EQ(probe.DefaultAudioStream(), 1);
    EXPECT_TRUE(probe.IsVideoStream(0));
    EXPECT_FALSE(probe.IsAudioStream(0));
    EXPECT_TRUE(probe.IsAudioStream(1));
    // The full streams text is printed on failure, so a mismatch shows what the probe actually
    // described.
    EXPECT_TRUE(probe.StreamsText().contains("Audio: aac,")) << probe.StreamsText().toStdString();
    EXPECT_TRUE(probe.StreamsText().contains("Video: h264"));

    const TFileStreamInfo file = probe.FileStreamInfo();
    // The duration must be 3000000 within 50000. This is the same figure expected for the video
    // stream's DurationMicros below.
    EXPECT_NEAR(file.Duration, 3000000, 50000);
    EXPECT_EQ(file.StartTime, 0);
    EXPECT_EQ(file.Title, "Quarn test pattern");
    EXPECT_EQ(file.Author, "Quarn tests");
    EXPECT_EQ(file.Album, "Fixtures");
    EXPECT_EQ(file.Genre, "Test");
    EXPECT_EQ(file.Tags.value("comment"), "made by make_fixtures.sh");

    // An index of -1 is answered with the file's video stream. In the audio-only test, the same
    // call yields -1 fields and an empty codec name.
    const TVideoStreamInfo v = probe.VideoStreamInfo(-1);
    EXPECT_EQ(v.CodecName, "h264");
    EXPECT_EQ(v.Width, 320);
    EXPECT_EQ(v.Height, 240);
    EXPECT_EQ(v.DisplayAspectNum, 4);
    EXPECT_EQ(v.DisplayAspectDen, 3);
    EXPECT_EQ(v.FrameRateNum, 25);
    EXPECT_EQ(v.FrameRateDen, 1);
    EXPECT_EQ(v.PixelFormat, "yuv420p");
    EXPECT_GT(v.BitRate, 0);
    EXPECT_NEAR(v.DurationMicros, 3000000, 50000);

    const TAudioStreamInfo a = probe.AudioStreamInfo(-1);
    EXPECT_EQ(a.CodecName, "aac");
    EXPECT_EQ(a.Channels, 2);
    EXPECT_EQ(a.SampleRate, 44100);
    EXPECT_EQ(a.SampleFormat, "fltp");
    EXPECT_GT(a.BitRate, 0);
}

TEST(Probe, RealFrameRateOfNtscAndInterlacedSources) {
    const auto probeOwner = linkedEngine().createProbe();
    TAVProbe& probe = *probeOwner;
    ASSERT_TRUE(probe.LoadFile(fixtures::mpeg2InterlacedTs()));
    const TVideoStreamInfo v = probe.VideoStreamInfo(probe.DefaultVideoStream());
    EXPECT_EQ(v.Width, 352);
    // The frame rate is compared as a ratio, so equal fractions such as 25/1 and 50/2 both pass.
    // Exact double equality holds because either one divides to exactly 25.0.
    EXPECT_EQ(double(v.FrameRateNum) / v.FrameRateDen, 25.0);
    EXPECT_EQ(probe.AudioStreamInfo().SampleRate, 48000);
}

// With no video stream, the video questions answer -1 and empty rather than failing. Audio details
// and file tags still answer.
TEST(Probe, AudioOnlyFileHasNoVideoAnswers) {
    const auto probeOwner = linkedEngine().createProbe();
    TAVProbe& probe = *probeOwner;
    ASSERT_TRUE(probe.LoadFile(fixtures::audioOnlyMp3()));
    EXPECT_EQ(probe.VideoStreamCount(), 0);
    EXPECT_EQ(probe.DefaultVideoStream(), -1);
    const TVideoStreamInfo v = probe.VideoStreamInfo(-1);
    EXPECT_EQ(v.Width, -1);
    EXPECT_EQ(v.Height, -1);
    EXPECT_EQ(v.BitRate, -1);
    EXPECT_EQ(v.FrameRateNum, -1);
    EXPECT_TRUE(v.CodecName.isEmpty());
    EXPECT_EQ(probe.AudioStreamInfo().CodecName, "mp3");
    EXPECT_EQ(probe.FileStreamInfo().Title, "Quarn test pattern");
}

TEST(Probe, FiveOneAudio) {
    const auto probeOwner = linkedEngine().createProbe();
    TAVProbe& probe = *probeOwner;
    ASSERT_TRUE(probe.LoadFile(fixtures::surround51()));
    EXPECT_EQ(probe.AudioStreamInfo().Channels, 6);
    EXPECT_EQ(probe.AudioStreamInfo().CodecName, "ac3");
}

// Before a load, for a bad or wrong-kind index, and after Close, the answers are -1, false or
// empty.
TEST(Probe, QuestionsWithoutAnswerGiveMinusOneAndEmpty) {
    const auto probeOwner = linkedEngine().createProbe();
    TAVProbe& probe = *probeOwner;
    // Nothing loaded.
    EXPECT_EQ(probe.StreamCount(), -1);
    EXPECT_EQ(probe.DefaultVideoStream(), -1);
    EXPECT_EQ(probe.DefaultAudioStream(), -1);
    EXPECT_TRUE(probe.ProbedFileName().isEmpty());
    EXPECT_TRUE(probe.FormatShortName().isEmpty());
    EXPECT_TRUE(probe.StreamsText().isEmpty());
    EXPECT_EQ(probe.FileStreamInfo().Duration, -1);
    EXPECT_EQ(probe.AudioStreamInfo().Channels, -1);

    ASSERT_TRUE(probe.LoadFile(fixtures::h264AacMp4()));
    // A bad index, and a stream of the other kind.
    EXPECT_EQ(probe.VideoStreamInfo(7).Width, -1);
    EXPECT_FALSE(probe.IsVideoStream(7));
    EXPECT_FALSE(probe.IsAudioStream(-3));
    EXPECT_EQ(probe.VideoStreamInfo(1).Width, -1);
    EXPECT_EQ(probe.AudioStreamInfo(0).SampleRate, -1);
    EXPECT_TRUE(probe.AudioStreamInfo(0).CodecName.isEmpty());

    // Close returns the probe to its unloaded answers.
    probe.Close();
    EXPECT_EQ(probe.StreamCount(), -1);
    EXPECT_TRUE(probe.ProbedFileName().isEmpty());
}

TEST(Probe, BadFilesAreNotLoaded) {
    // Random bytes, a lone Matroska header and a missing path must each fail to load, leave an
    // error text and report no streams.
    for (const QString& file : {fixtures::randomBytes(), fixtures::headerOnlyMkv(),
                                QStringLiteral("/nonexistent/file.mkv")}) {
        // A fresh probe is made for each file, so state left by the previous one cannot hide a
        // failure.
        const auto probeOwner = linkedEngine().createProbe();
        TAVProbe& probe = *probeOwner;
        EXPECT_FALSE(probe.LoadFile(file)) << file.toStdString();
        EXPECT_FALSE(probe.LastError().isEmpty());
        EXPECT_EQ(probe.StreamCount(), -1);
    }
    const auto probeOwner = linkedEngine().createProbe();
    TAVProbe& probe = *probeOwner;
    // When a format name that does not exist is given, the valid MP4 must fail to load.
    EXPECT_FALSE(probe.LoadFile(fixtures::h264AacMp4(), "no-such-format"));
}

} // namespace
