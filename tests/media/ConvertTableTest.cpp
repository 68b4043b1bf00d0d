// Every container/codec pair the format catalogue uses, converted by the real engine from a
// 3 s 320x240 25 fps H.264 + AAC stereo source and checked independently with ffprobe.
#include "Fixtures.h"
#include "MediaCheck.h"
#include "TempDir.h"
#include "conversion/JobSchema.h"

#include "media/SingleConversion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quarn;

namespace {

// One table entry: the output options a conversion is given and what ffprobe must then report
// about the file it writes.
struct Row {
    // Used both as the gtest parameter name and as the text printed for the row in failure
    // messages, so it must stay unique and hold only letters, digits and underscores.
    const char* name;
    const char* file; // output file name (its extension picks the container)
    // Applied in order through setOptionByName to both the input and output options; the first
    // pair that returns a non-empty error string stops the row.
    std::vector<std::pair<const char*, const char*>> options;
    // Expected results; empty / 0 = no video or no audio.
    const char* format; // a name within ffprobe's format_name
    // Empty means the output must have no video stream; the test checks the first character, so
    // this must never be null.
    const char* vcodec;
    int width, height;
    // Written as "w:h" and compared through ratio(), not as text, so any pair giving the same
    // quotient within 0.01 passes.
    const char* dar;
    // Also sets the time tolerance: one frame, 1 / fps, e.g. 0.04 s at 25 or about 0.0334 s at
    // 30000/1001.
    double fps;
    // Empty means the output must have no audio stream; as with vcodec, it must not be null.
    const char* acodec;
    int sampleRate, channels;
};

// Both stream durations are measured against this; the source fixture is 3 s long.
const double kSourceSeconds = 3.0;

// Lets gtest print a Row as its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.name;
}

// Turns "a:b" into a / b, e.g. "16:9" gives 1.778 and "1958:1467" gives 1.3347, within 0.01 of 4:3
// (1.3333). Text without exactly one colon, or whose second part reads as zero or not as a number,
// gives 0.
double ratio(const QString& text) {
    const QStringList p = text.split(':');
    return p.size() == 2 && p[1].toDouble() != 0 ? p[0].toDouble() / p[1].toDouble() : 0;
}

// Each Row in kRows becomes one test case of this fixture.
class ConvertTable : public ::testing::TestWithParam<Row> {};

// Converts the shared fixture with a row's options and then checks the written file with ffprobe,
// independently of the engine.
TEST_P(ConvertTable, OutputHasTheRequestedStreams) {
    const Row& row = GetParam();
    test::TempDir dir;
    TInputOptions in;
    in.FileName = fixtures::h264AacMp4();
    TOutputOptions out;
    // Each case gets its own temporary directory, so rows sharing a file name such as out.avi
    // cannot see each other's output.
    out.FileName = dir.file(row.file);
    for (const auto& [name, value] : row.options) {
        // An empty QString is success; any other text is the error and is shown when the assertion
        // fails.
        ASSERT_EQ(setOptionByName(name, value, in, out), QString());
    }

    SingleConversion conversion;
    // The call returns only once the conversion has ended; its result tells whether it finished or
    // failed.
    const TTerminateInfo end = conversion.run(in, out);
    // Checked before Finished so that a failing run prints the engine's error text.
    ASSERT_FALSE(end.Failed) << end.ErrorText.toStdString();
    ASSERT_TRUE(end.Finished);

    const test::ProbedFile probed = test::ffprobe(out.FileName);
    ASSERT_TRUE(probed.ok) << probed.error.toStdString();
    // ffprobe's format_name can be a comma-separated list such as "mov,mp4,m4a,3gp,3g2,mj2", so
    // the row's name only needs to be one entry of it.
    EXPECT_TRUE(probed.formatName.split(',').contains(row.format))
        << probed.formatName.toStdString();

    // first() gives null when the file has no stream of that kind; each branch below either
    // asserts it is present or expects it to be null.
    const test::ProbedStream* v = probed.first("video");
    const test::ProbedStream* a = probed.first("audio");
    // Stays 0 when the row has no video; the start comparison below then allows only 0.01 s.
    double frame = 0;
    if (*row.vcodec) {
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->codec.toStdString(), row.vcodec);
        EXPECT_EQ(v->width, row.width);
        EXPECT_EQ(v->height, row.height);
        // MPEG-1 stores the pixel shape as one of a few codes, so 4:3 comes out as 1958:1467.
        EXPECT_NEAR(ratio(v->displayAspect), ratio(row.dar), 0.01)
            << v->displayAspect.toStdString();
        // The one-frame tolerance set below follows from this rate, e.g. 25 fps gives durations
        // between 2.959 and 3.041 s.
        EXPECT_NEAR(v->frameRate, row.fps, 0.01);
        frame = 1.0 / row.fps;
        // The added 0.001 s lets a duration exactly one frame off still pass.
        EXPECT_NEAR(v->duration, kSourceSeconds, frame + 0.001);
    } else {
        // The options must have dropped the source's video, e.g. with vn set.
        EXPECT_EQ(v, nullptr);
    }
    if (*row.acodec) {
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->codec.toStdString(), row.acodec);
        EXPECT_EQ(a->sampleRate, row.sampleRate);
        // Rows that set ar or ac expect those values; the others expect the 44100 Hz stereo the
        // source carries.
        EXPECT_EQ(a->channels, row.channels);
        // Audio codecs work in frames of their own (1152 samples for MP3, 26 ms) and some carry
        // an encoder delay in the stream: allow two of those.
        EXPECT_NEAR(a->duration, kSourceSeconds, 0.06);
    } else {
        // The options must have dropped the source's audio.
        EXPECT_EQ(a, nullptr);
    }
    if (v && a) {
        // Within one video frame; containers without edit lists (ASF) show the audio encoder's
        // delay as a few more milliseconds.
        EXPECT_NEAR(v->start, a->start, frame + 0.01) << "audio and video start apart";
    }
}

// The ASF/AVI/MP4 rows use the encoder names the settings store (libfaac, vorbis, libamr_nb,
// libflac); the engine translates them.
const Row kRows[] = {
    {"mkv_h264_aac",
     "out.mkv",
     {{"vcodec", "libx264"}, {"acodec", "libfaac"}},
     "matroska",
     "h264",
     320,
     240,
     "4:3",
     25,
     "aac",
     44100,
     2},
    {"mpeg1_mp2",
     "out.mpg",
     {{"vcodec", "mpeg1video"}, {"acodec", "mp2"}},
     "mpeg",
     "mpeg1video",
     320,
     240,
     "4:3",
     25,
     "mp2",
     44100,
     2},
    {"mpeg2_ps",
     "out.vob",
     {{"vcodec", "mpeg2video"}, {"acodec", "mp2"}, {"f", "vob"}},
     "mpeg",
     "mpeg2video",
     320,
     240,
     "4:3",
     25,
     "mp2",
     44100,
     2},
    {"mp4_mpeg4_aac",
     "out.mp4",
     {{"vcodec", "mpeg4"}, {"acodec", "libfaac"}},
     "mp4",
     "mpeg4",
     320,
     240,
     "4:3",
     25,
     "aac",
     44100,
     2},
    {"avi_msmpeg4_mp3",
     "out.avi",
     {{"vcodec", "msmpeg4"}, {"acodec", "libmp3lame"}},
     "avi",
     "msmpeg4v3",
     320,
     240,
     "4:3",
     25,
     "mp3",
     44100,
     2},
    {"avi_msmpeg4v2_mp3",
     "out.avi",
     {{"vcodec", "msmpeg4v2"}, {"acodec", "libmp3lame"}},
     "avi",
     "msmpeg4v2",
     320,
     240,
     "4:3",
     25,
     "mp3",
     44100,
     2},
    {"avi_mpeg4_mp3",
     "out.avi",
     {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}},
     "avi",
     "mpeg4",
     320,
     240,
     "4:3",
     25,
     "mp3",
     44100,
     2},
    {"avi_xvid_mp3",
     "out.avi",
     {{"vcodec", "libxvid"}, {"acodec", "libmp3lame"}},
     "avi",
     "mpeg4",
     320,
     240,
     "4:3",
     25,
     "mp3",
     44100,
     2},
    {"asf_wmv2_wma2",
     "out.wmv",
     {{"vcodec", "wmv2"}, {"acodec", "wmav2"}},
     "asf",
     "wmv2",
     320,
     240,
     "4:3",
     25,
     "wmav2",
     44100,
     2},
    {"dv_ntsc",
     "out.dv",
     {{"vcodec", "dvvideo"}, {"s", "720x480"}, {"r", "29.97"}, {"aspect", "4:3"}, {"ar", "48000"}},
     "dv",
     "dvvideo",
     720,
     480,
     "4:3",
     30000.0 / 1001,
     "pcm_s16le",
     48000,
     2},
    {"dv_pal",
     "out.dv",
     {{"vcodec", "dvvideo"}, {"s", "720x576"}, {"r", "25"}, {"aspect", "4:3"}, {"ar", "48000"}},
     "dv",
     "dvvideo",
     720,
     576,
     "4:3",
     25,
     "pcm_s16le",
     48000,
     2},
    {"h263_amrnb_3gp",
     "out.3gp",
     {{"vcodec", "h263"},
      {"s", "176x144"},
      {"acodec", "libamr_nb"},
      {"ar", "8000"},
      {"ac", "1"},
      {"ab", "12200"}},
     "3gp",
     "h263",
     176,
     144,
     "4:3",
     25,
     "amr_nb",
     8000,
     1},
    {"mp4_x264_ipod_preset",
     "out.mp4",
     {{"vcodec", "libx264"}, {"vpre", "libx264-ipod"}, {"acodec", "libfaac"}},
     "mp4",
     "h264",
     320,
     240,
     "4:3",
     25,
     "aac",
     44100,
     2},
    {"mp3",
     "out.mp3",
     {{"acodec", "libmp3lame"}, {"ext", "vn=1"}, {"vn", "1"}},
     "mp3",
     "",
     0,
     0,
     "",
     0,
     "mp3",
     44100,
     2},
    {"aac_adts",
     "out.aac",
     {{"acodec", "libfaac"}, {"vn", "1"}},
     "aac",
     "",
     0,
     0,
     "",
     0,
     "aac",
     44100,
     2},
    {"m4a",
     "out.m4a",
     {{"acodec", "libfaac"}, {"vn", "1"}},
     "m4a",
     "",
     0,
     0,
     "",
     0,
     "aac",
     44100,
     2},
    {"wma",
     "out.wma",
     {{"acodec", "wmav2"}, {"vn", "1"}},
     "asf",
     "",
     0,
     0,
     "",
     0,
     "wmav2",
     44100,
     2},
    {"ogg_vorbis",
     "out.ogg",
     {{"acodec", "vorbis"}, {"vn", "1"}},
     "ogg",
     "",
     0,
     0,
     "",
     0,
     "vorbis",
     44100,
     2},
    {"ac3",
     "out.ac3",
     {{"acodec", "ac3"}, {"ar", "48000"}, {"vn", "1"}},
     "ac3",
     "",
     0,
     0,
     "",
     0,
     "ac3",
     48000,
     2},
    {"flac",
     "out.flac",
     {{"acodec", "libflac"}, {"vn", "1"}},
     "flac",
     "",
     0,
     0,
     "",
     0,
     "flac",
     44100,
     2},
    {"wav_pcm_s16le",
     "out.wav",
     {{"acodec", "pcm_s16le"}, {"vn", "1"}},
     "wav",
     "",
     0,
     0,
     "",
     0,
     "pcm_s16le",
     44100,
     2},
    {"wav_pcm_u8",
     "out.wav",
     {{"acodec", "pcm_u8"}, {"vn", "1"}},
     "wav",
     "",
     0,
     0,
     "",
     0,
     "pcm_u8",
     44100,
     2},
    {"wav_pcm_s24le",
     "out.wav",
     {{"acodec", "pcm_s24le"}, {"vn", "1"}},
     "wav",
     "",
     0,
     0,
     "",
     0,
     "pcm_s24le",
     44100,
     2},
    {"wav_pcm_alaw",
     "out.wav",
     {{"acodec", "pcm_alaw"}, {"ar", "8000"}, {"ac", "1"}, {"vn", "1"}},
     "wav",
     "",
     0,
     0,
     "",
     0,
     "pcm_alaw",
     8000,
     1},
    {"wav_pcm_mulaw",
     "out.wav",
     {{"acodec", "pcm_mulaw"}, {"ar", "8000"}, {"ac", "1"}, {"vn", "1"}},
     "wav",
     "",
     0,
     0,
     "",
     0,
     "pcm_mulaw",
     8000,
     1},
    {"wav_adpcm_ms",
     "out.wav",
     {{"acodec", "adpcm_ms"}, {"vn", "1"}},
     "wav",
     "",
     0,
     0,
     "",
     0,
     "adpcm_ms",
     44100,
     2},
    {"wav_adpcm_ima_wav",
     "out.wav",
     {{"acodec", "adpcm_ima_wav"}, {"vn", "1"}},
     "wav",
     "",
     0,
     0,
     "",
     0,
     "adpcm_ima_wav",
     44100,
     2},
    // The disc targets, both norms: the ffmpeg tool's -target values.
    {"vcd_pal",
     "out.mpg",
     {{"target", "vcd"}, {"norm", "pal"}},
     "mpeg",
     "mpeg1video",
     352,
     288,
     "4:3",
     25,
     "mp2",
     44100,
     2},
    {"vcd_ntsc",
     "out.mpg",
     {{"target", "vcd"}, {"norm", "ntsc"}, {"aspect", "4:3"}},
     "mpeg",
     "mpeg1video",
     352,
     240,
     "4:3",
     30000.0 / 1001,
     "mp2",
     44100,
     2},
    {"svcd_pal",
     "out.mpg",
     {{"target", "svcd"}, {"norm", "pal"}, {"aspect", "4:3"}},
     "mpeg",
     "mpeg2video",
     480,
     576,
     "4:3",
     25,
     "mp2",
     44100,
     2},
    {"svcd_ntsc",
     "out.mpg",
     {{"target", "svcd"}, {"norm", "ntsc"}, {"aspect", "4:3"}},
     "mpeg",
     "mpeg2video",
     480,
     480,
     "4:3",
     30000.0 / 1001,
     "mp2",
     44100,
     2},
    {"dvd_pal",
     "out.vob",
     {{"target", "dvd"}, {"norm", "pal"}, {"aspect", "16:9"}},
     "mpeg",
     "mpeg2video",
     720,
     576,
     "16:9",
     25,
     "ac3",
     48000,
     2},
    {"dvd_ntsc",
     "out.vob",
     {{"target", "dvd"}, {"norm", "ntsc"}, {"aspect", "4:3"}},
     "mpeg",
     "mpeg2video",
     720,
     480,
     "4:3",
     30000.0 / 1001,
     "ac3",
     48000,
     2},
    // The norm auto follows the source's 25 fps: PAL.
    {"dvd_auto_from_25fps",
     "out.vob",
     {{"target", "dvd"}, {"aspect", "4:3"}},
     "mpeg",
     "mpeg2video",
     720,
     576,
     "4:3",
     25,
     "ac3",
     48000,
     2},
};

// The lambda names each generated test after its row, e.g.
// Media/ConvertTable.OutputHasTheRequestedStreams/dv_ntsc.
INSTANTIATE_TEST_SUITE_P(Media, ConvertTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Every kind of source the fixtures hold converts to H.264 + AAC in Matroska, keeping its
// length; odd sizes are rounded to what the encoder takes.
struct Source {
    // Used as the test case name and in failure output.
    const char* name;
    // Called inside the test, so the fixture's path is only looked up when the case runs.
    QString (*file)();
    // May differ from the source's size: the 321x241 fixture is expected to come out as 320x240.
    int width, height; // expected output size
    // Whether the output must have an audio stream and a video stream; compared with what ffprobe
    // finds.
    bool audio, video;
};

std::ostream& operator<<(std::ostream& os, const Source& s) {
    return os << s.name;
}

// Each entry of kSources becomes one test case.
class EverySource : public ::testing::TestWithParam<Source> {};

// Output settings are written straight into the fields here, not through setOptionByName.
TEST_P(EverySource, ConvertsToH264AndAac) {
    const Source& src = GetParam();
    test::TempDir dir;
    TInputOptions in;
    in.FileName = src.file();
    TOutputOptions out;
    out.FileName = dir.file("out.mkv");
    out.vcodec = "libx264";
    out.vpre = "libx264-ultrafast";
    out.acodec = "libfaac";
    SingleConversion conversion;
    const TTerminateInfo end = conversion.run(in, out);
    // Only Finished is asserted, with the error text printed when it is false.
    ASSERT_TRUE(end.Finished) << end.ErrorText.toStdString();
    const test::ProbedFile probed = test::ffprobe(out.FileName);
    ASSERT_TRUE(probed.ok);
    const test::ProbedStream* v = probed.first("video");
    const test::ProbedStream* a = probed.first("audio");
    // Compares presence both ways: a missing stream fails, and so does a stream the source did not
    // have.
    EXPECT_EQ(v != nullptr, src.video);
    EXPECT_EQ(a != nullptr, src.audio);
    if (v) {
        EXPECT_EQ(v->width, src.width);
        EXPECT_EQ(v->height, src.height);
        // 0.081 s is just over two frames at 25 fps (2 × 0.04 s).
        EXPECT_NEAR(v->duration, 3.0, 0.081);
    }
    if (a) {
        EXPECT_NEAR(a->duration, 3.0, 0.081);
    }
    if (v && a) {
        // 0.04 s is one frame at 25 fps.
        EXPECT_NEAR(v->start, a->start, 0.04);
    }
    // The container's tags travel with the conversion.
    if (in.FileName == fixtures::h264VorbisMkv()) {
        // Only the Matroska fixture is checked for this title.
        EXPECT_EQ(probed.tags.value("title"), "Quarn test pattern");
    }
}

// Every entry expects the 3 s length the duration checks above assume.
const Source kSources[] = {
    {"mp4", fixtures::h264AacMp4, 320, 240, true, true},
    {"mkv_vorbis", fixtures::h264VorbisMkv, 320, 240, true, true},
    {"avi_mpeg4_mp3", fixtures::mpeg4Mp3Avi, 320, 240, true, true},
    {"mpeg2_ps", fixtures::mpeg2Mp2Ps, 320, 240, true, true},
    {"mpeg2_interlaced_ts", fixtures::mpeg2InterlacedTs, 352, 288, true, true},
    {"odd_321x241", fixtures::odd321x241, 320, 240, true, true},
    {"variable_rate", fixtures::variableRate, 320, 240, true, true},
    {"audio_only_mp3", fixtures::audioOnlyMp3, 0, 0, true, false},
    {"video_only", fixtures::videoOnly, 320, 240, false, true},
    {"surround_51", fixtures::surround51, 320, 240, true, true},
    {"size_change_midway", fixtures::sizeChange, 320, 240, true, true},
};

// Names each case after its Source entry.
INSTANTIATE_TEST_SUITE_P(Media, EverySource, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The libx264 presets give the stream the old presets gave: its profile and level as ffprobe
// reads them from the output.
TEST(Presets, EachPresetGivesItsStreamsProfileAndLevel) {
    // A level of -1 means the preset's level is not checked, only its profile. Otherwise the level
    // is in ffprobe's form, ten times the H.264 level number, e.g. 30 for 3.0 and 13 for 1.3.
    const struct {
        const char* preset;
        const char* profile;
        int level;
    } cases[] = {
        {"libx264-psp", "Main", 30},
        {"libx264-ps3", "Main", 30},
        {"libx264-mp4", "Main", 30},
        {"libx264-ipod", "Constrained Baseline", 30},
        {"libx264-ipod320", "Constrained Baseline", 13},
        {"libx264-ipod640", "Constrained Baseline", 30},
        {"libx264-baseline", "Constrained Baseline", -1},
        {"libx264-main", "Main", -1},
    };
    // One directory holds the outputs of all presets; the file names differ by preset name.
    test::TempDir dir;
    for (const auto& c : cases) {
        // Marks any failure with the preset that caused it, since all presets run in one test.
        SCOPED_TRACE(c.preset);
        TInputOptions in;
        in.FileName = fixtures::h264AacMp4();
        // Only part of the source is converted for each preset, keeping the loop short.
        in.DurationLimit = 1000000;
        TOutputOptions out;
        out.FileName = dir.file(QStringLiteral("%1.mp4").arg(c.preset));
        out.vcodec = "libx264";
        out.vpre = c.preset;
        // Audio is dropped, so the file holds only the video stream whose profile is read.
        out.an = true;
        SingleConversion conversion;
        const TTerminateInfo end = conversion.run(in, out);
        ASSERT_TRUE(end.Finished) << end.ErrorText.toStdString();
        const test::ProbedFile probed = test::ffprobe(out.FileName);
        ASSERT_TRUE(probed.ok) << probed.error.toStdString();
        const test::ProbedStream* v = probed.first("video");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->profile.toStdString(), c.profile);
        // Only cases with a level of 0 or more check it.
        if (c.level >= 0) {
            EXPECT_EQ(v->level, c.level);
        }
    }
}

} // namespace
