// Loudness normalisation through the engine: sources at every loudness (a quiet home video, a
// broadcast level, a crushed clip, a quiet recording with loud clicks) brought to each target,
// measured on the output by the ffmpeg tool's ebur128 (within 1 LU, true peak at -1 dBTP at
// most); a trimmed job measured on its part alone; the volume on top; the measuring pass paused
// and cancelled; the gain rules by table.
#include "MediaCheck.h"
#include "TempDir.h"

#include "media/Loudness.h"
#include "media/SingleConversion.h"
#include "media/TFFmpegVCL.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace quarn;

namespace {

// The sources, made once for the whole suite with the ffmpeg tool. A 440 Hz tone of amplitude
// a in stereo measures 20·log10(a) − 3.74 LUFS.
struct Sources {
    test::TempDir dir;
    QString error;
    QString make(const QString& name, const QStringList& args) {
        const QString file = dir.file(name);
        const QString why = test::ffmpegTool(args + QStringList{file});
        if (!why.isEmpty() || !QFile::exists(file)) {
            error += name + QStringLiteral(": ") + why;
        }
        return file;
    }
    QString tone(const QString& name, const QString& expression, const QStringList& codec,
                 double seconds = 6, int rate = 48000) {
        return make(
            name,
            QStringList{
                "-f", "lavfi", "-i",
                QStringLiteral("aevalsrc='%1':s=%2:d=%3").arg(expression).arg(rate).arg(seconds),
                "-af", "aformat=channel_layouts=stereo"} +
                codec);
    }
};

Sources& sources() {
    static Sources s;
    return s;
}

struct Source {
    const char* name;
    QString (*make)(Sources&);
};

void PrintTo(const Source& s, std::ostream* os) {
    *os << s.name;
}

// A quiet tone at about -38 LUFS: a large plain gain.
QString quietTone(Sources& s) {
    static const QString file =
        s.tone("quiet_tone.wav", "0.0194*sin(2*PI*440*t)", {"-c:a", "pcm_s16le"});
    return file;
}
QString broadcast(Sources& s) { // about -23 LUFS, lossless
    static const QString file = s.tone("broadcast.flac", "0.109*sin(2*PI*440*t)", {"-c:a", "flac"});
    return file;
}
QString crushed(Sources& s) { // about -10 LUFS
    static const QString file =
        s.tone("crushed.wav", "0.486*sin(2*PI*440*t)", {"-c:a", "pcm_s16le"});
    return file;
}
// A quiet home video: a tiny picture, and a murmur at about -38 LUFS in hiss with clicks near
// full scale, in AAC. A plain gain to any target would take the clicks above full scale; the
// limited clicks of a sound that was AAC already are what the AAC encoder adds most to (it
// took them 1.6 dB above what the filters gave). Twenty seconds: shorter ones did not show it.
QString homeVideo(Sources& s) {
    static const QString file =
        s.make("home_video.mkv",
               {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=10:d=20", "-f", "lavfi", "-i",
                "aevalsrc='0.022*sin(2*PI*330*t)*(0.6+0.4*sin(2*PI*0.5*t))+0.0056*random(0)+"
                "if(lt(mod(t\\,2.3)\\,0.0002)\\,0.9\\,0)':s=48000:d=20",
                "-af", "aformat=channel_layouts=stereo", "-c:v", "mpeg4", "-q:v", "10", "-c:a",
                "aac", "-b:a", "128k"});
    return file;
}

const Source kSources[] = {
    {"QuietTone", quietTone},
    {"Broadcast", broadcast},
    {"Crushed", crushed},
    {"QuietHomeVideoWithClicks", homeVideo},
};
const int kTargets[] = {-23, -16, -14};

TOutputOptions aacOutput(const QString& file, int loudness) {
    TOutputOptions out;
    out.FileName = file;
    out.acodec = QStringLiteral("aac");
    out.ab = 128000;
    out.ar = 44100; // as the shipped profiles: the filters' rate is not the output's
    out.loudness = loudness;
    return out;
}

TInputOptions inputOf(const QString& file) {
    TInputOptions in;
    in.FileName = file;
    return in;
}

using Case = std::tuple<Source, int>;

class LoudnessLevels : public ::testing::TestWithParam<Case> {};

TEST_P(LoudnessLevels, TheOutputLandsOnTheTargetWithItsPeakBelowTheCeiling) {
    Sources& s = sources();
    const QString source = std::get<0>(GetParam()).make(s);
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    const int target = std::get<1>(GetParam());
    test::TempDir dir;
    const QString output = dir.file(QStringLiteral("out.mkv"));
    TOutputOptions out = aacOutput(output, target);
    const bool video = source.endsWith(QLatin1String(".mkv"));
    if (video) {
        out.vcodec = QStringLiteral("mpeg4");
    }
    const TTerminateInfo end = SingleConversion().run(inputOf(source), out);
    ASSERT_TRUE(end.Finished) << end.ErrorText.toStdString();
    const test::MeasuredLoudness m = test::measureLoudness(output);
    ASSERT_TRUE(m.ok);
    EXPECT_NEAR(m.integrated, target, 1.0);
    EXPECT_LE(m.truePeak, -1.0);
    if (video) {
        EXPECT_NE(test::ffprobe(output).first("video"), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(SourcesAndTargets, LoudnessLevels,
                         ::testing::Combine(::testing::ValuesIn(kSources),
                                            ::testing::ValuesIn(kTargets)),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(std::get<0>(info.param).name) + "To" +
                                    std::to_string(-std::get<1>(info.param));
                         });

// 3 s at about -28 LUFS, then 3 s at about -18 LUFS: the whole file measures near -20.6 LUFS
// (neither half falls below the relative gate), so a gain from the whole would miss either
// half by more than 2 LU.
QString twoHalves(Sources& s) {
    static const QString file = s.tone(
        "two_halves.wav", "if(lt(t\\,3)\\,0.0613\\,0.194)*sin(2*PI*440*t)", {"-c:a", "pcm_s16le"});
    return file;
}

struct TrimCase {
    const char* name;
    int64_t start, length; // microseconds
};

void PrintTo(const TrimCase& c, std::ostream* os) {
    *os << c.name;
}

class LoudnessOfATrim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(LoudnessOfATrim, IsMeasuredOnTheTrimmedPartAlone) {
    Sources& s = sources();
    const QString source = twoHalves(s);
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    test::TempDir dir;
    const QString output = dir.file(QStringLiteral("part.m4a"));
    TInputOptions in = inputOf(source);
    in.StartOffset = GetParam().start;
    in.DurationLimit = GetParam().length;
    const TTerminateInfo end = SingleConversion().run(in, aacOutput(output, -23));
    ASSERT_TRUE(end.Finished) << end.ErrorText.toStdString();
    const test::MeasuredLoudness m = test::measureLoudness(output);
    ASSERT_TRUE(m.ok);
    EXPECT_NEAR(m.integrated, -23, 1.0);
    EXPECT_LE(m.truePeak, -1.0);
    EXPECT_NEAR(test::ffprobe(output).duration, double(GetParam().length) / 1e6, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Parts, LoudnessOfATrim,
                         ::testing::Values(TrimCase{"QuietHalf", 500000, 2000000},
                                           TrimCase{"LoudHalf", 3500000, 2000000}),
                         [](const ::testing::TestParamInfo<TrimCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Loudness, TheVolumeAppliesOnTop) {
    Sources& s = sources();
    const QString source = crushed(s);
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    test::TempDir dir;
    const QString output = dir.file(QStringLiteral("louder.m4a"));
    TOutputOptions out = aacOutput(output, -23);
    out.vol = 512; // 200 %: 6 dB above the target
    const TTerminateInfo end = SingleConversion().run(inputOf(source), out);
    ASSERT_TRUE(end.Finished) << end.ErrorText.toStdString();
    const test::MeasuredLoudness m = test::measureLoudness(output);
    ASSERT_TRUE(m.ok);
    EXPECT_NEAR(m.integrated, -23 + 6.02, 1.0);
}

TEST(Loudness, ATargetOutOfRangeIsRefused) {
    Sources& s = sources();
    const QString source = crushed(s);
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    test::TempDir dir;
    const TTerminateInfo end =
        SingleConversion().run(inputOf(source), aacOutput(dir.file("x.m4a"), -3));
    EXPECT_TRUE(end.Failed);
    EXPECT_TRUE(end.ErrorText.contains(QLatin1String("-70 to -5"))) << end.ErrorText.toStdString();
}

// A source long enough that its measuring pass is still reading when the first progress event
// of the pass has reached the UI thread: four minutes of a mono tone in Opus (a few hundred kB).
QString longSource(Sources& s) {
    static const QString file =
        s.make("long.opus", {"-f", "lavfi", "-i", "sine=f=440:sample_rate=48000:d=240", "-ac", "1",
                             "-c:a", "libopus", "-b:a", "12k"});
    return file;
}

// A conversion of the long source to -16 LUFS, its progress told every 100 ms.
class MeasuringPass : public ::testing::Test {
protected:
    void SetUp() override {
        source = longSource(sources());
        ASSERT_TRUE(sources().error.isEmpty()) << sources().error.toStdString();
        conversion.encoder().setProgressInterval(100);
    }
    TTerminateInfo run() { return conversion.run(inputOf(source), aacOutput(output, -16)); }

    test::TempDir dir;
    QString source;
    QString output = dir.file(QStringLiteral("out.m4a"));
    SingleConversion conversion;
};

TEST_F(MeasuringPass, PausesAndGoesOnWhenResumed) {
    bool pausedOnce = false;
    int whilePaused = 0;
    int converting = 0;
    int64_t lastMeasured = 0, atResume = -1;
    conversion.onProgress = [&](const TProgressInfo& p) {
        if (conversion.encoder().IsPaused()) {
            ++whilePaused;
        }
        EXPECT_GT(p.MeasureShare, 0);
        if (p.MeasuringLoudness) {
            lastMeasured = p.CurrentTime;
        } else {
            ++converting;
        }
        if (p.MeasuringLoudness && !pausedOnce) {
            pausedOnce = true;
            conversion.encoder().PauseAll();
            // While paused the pass reads nothing: no progress comes (but one on its way).
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 400) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            atResume = lastMeasured;
            conversion.encoder().ResumeAll();
        } else if (pausedOnce && !p.MeasuringLoudness) {
            // The pass went on to its end and the conversion began: enough seen.
            conversion.requestStop();
        }
    };
    const TTerminateInfo end = run();
    ASSERT_TRUE(pausedOnce) << "no progress event came from the measuring pass";
    EXPECT_LE(whilePaused, 1);
    EXPECT_GT(lastMeasured, atResume) << "the pass did not go on after Resume";
    EXPECT_GT(converting, 0);
    EXPECT_FALSE(end.Failed) << end.ErrorText.toStdString();
}

TEST_F(MeasuringPass, CancelledEndsTheTaskWithoutAnOutput) {
    bool measured = false;
    bool converted = false;
    conversion.onProgress = [&](const TProgressInfo& p) {
        if (p.MeasuringLoudness && !measured) {
            measured = true;
            conversion.requestStop();
        }
        converted = converted || !p.MeasuringLoudness;
    };
    const TTerminateInfo end = run();
    ASSERT_TRUE(measured) << "no progress event came from the measuring pass";
    EXPECT_FALSE(end.Finished);
    EXPECT_FALSE(end.Failed) << end.ErrorText.toStdString();
    EXPECT_FALSE(converted);
    EXPECT_FALSE(QFile::exists(output));
}

// The gain rules: plain where the peak stays at the ceiling, limited where it would not,
// nothing for silence; the second pass adds back what the limiter took.
struct GainCase {
    const char* name;
    int target;
    LoudnessFacts facts;
    double gainDb;
    bool limited, none;
};

class LoudnessGainRule : public ::testing::TestWithParam<GainCase> {};

TEST_P(LoudnessGainRule, FollowsTheMeasurement) {
    const GainCase& c = GetParam();
    const LoudnessGain g = loudnessGain(c.target, c.facts);
    EXPECT_EQ(g.none, c.none);
    EXPECT_EQ(g.limited, c.limited);
    EXPECT_NEAR(g.gainDb, c.gainDb, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoudnessGainRule,
    ::testing::Values(GainCase{"QuietUp", -16, {-38, -37}, 22, false, false},
                      GainCase{"LoudDown", -23, {-10, -0.5}, -13, false, false},
                      GainCase{"PeakJustAtCeiling", -14, {-20, -10}, 6, false, false},
                      GainCase{"PeakAboveCeiling", -14, {-20, -9.9}, 6, true, false},
                      GainCase{"Silence", -14, {-70, -144}, 0, false, true}),
    [](const ::testing::TestParamInfo<GainCase>& info) { return std::string(info.param.name); });

TEST(Loudness, TheSecondPassAddsBackWhatTheLimiterTook) {
    const LoudnessGain first = loudnessGain(-14, {-33, -2.4});
    ASSERT_TRUE(first.limited);
    const LoudnessGain second = correctedGain(-14, first, {-15.4, -2.0});
    EXPECT_NEAR(second.gainDb, 19 + 1.4, 1e-9);
    EXPECT_TRUE(second.limited);
    // A plain gain needs no second pass, and silence after the limiter changes nothing.
    const LoudnessGain plain = loudnessGain(-23, {-30, -20});
    EXPECT_NEAR(correctedGain(-23, plain, {-25, -18}).gainDb, plain.gainDb, 1e-9);
    EXPECT_NEAR(correctedGain(-14, first, {-70, -144}).gainDb, first.gainDb, 1e-9);
}

TEST(Loudness, FiltersOfAGain) {
    EXPECT_EQ(loudnessFilters(loudnessGain(-14, {-70, -144}), 48000), QString());
    EXPECT_EQ(loudnessFilters(loudnessGain(-23, {-30, -20}), 44100),
              QStringLiteral("volume=7.00dB"));
    EXPECT_EQ(loudnessFilters(loudnessGain(-14, {-33, -2.4}), 48000),
              QStringLiteral("volume=19.00dB,aresample=192000,"
                             "alimiter=limit=0.6310:attack=5:release=50:level=false"));
}

} // namespace
