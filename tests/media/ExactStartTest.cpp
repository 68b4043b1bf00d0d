// Exact starts on a luma ramp whose frame n has luma 2n, in every common container, at start
// times between key frames: a conversion's first frame is the frame at its start offset and
// the frames after it follow one by one, with the sound cut at the same time; a player's
// exact seek shows the frame at the time sought, and reports that frame's own time.
#include "Fixtures.h"
#include "MediaCheck.h"
#include "PlayerHarness.h"
#include "TempDir.h"

#include "media/LinkedEngine.h"
#include "media/SingleConversion.h"
#include "media/TFFPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using namespace quarn;

namespace {

struct RampSource {
    const char* name;
    QString (*file)();
};

void PrintTo(const RampSource& s, std::ostream* os) {
    *os << s.name;
}

const RampSource kSources[] = {
    {"MpegTsMpeg2", fixtures::rampMpeg2Ts}, {"MpegTsH264", fixtures::rampH264Ts},
    {"M2tsH264", fixtures::rampH264M2ts},   {"MpegPsMpeg2", fixtures::rampMpeg2Ps},
    {"MkvH264", fixtures::rampH264Mkv},     {"Mp4H264", fixtures::rampH264Mp4},
    {"AviMpeg4", fixtures::rampMpeg4Avi},
};

// Microseconds from the file's start; none of them lies on a key frame of any source.
const int64_t kStarts[] = {1320000, 2440000, 3000000};

constexpr double kFrameRate = 25;

// Where the picture's frame 0 lies after the file's start, in seconds (transport streams
// start their sound a little before their picture).
double pictureOffset(const QString& file) {
    const test::ProbedFile probed = test::ffprobe(file);
    const test::ProbedStream* v = probed.first("video");
    return v ? v->start - probed.start : 0;
}

using Case = std::tuple<RampSource, int64_t>;

class ExactStart : public ::testing::TestWithParam<Case> {
protected:
    QString source() const { return std::get<0>(GetParam()).file(); }
    int64_t start() const { return std::get<1>(GetParam()); }
    // The start on the picture's own frame count.
    double startFrames() const {
        return (double(start()) / 1e6 - pictureOffset(source())) * kFrameRate;
    }
};

TEST_P(ExactStart, ConversionBeginsAtTheStartFrameWithItsSound) {
    constexpr int64_t kLength = 1000000;
    test::TempDir dir;
    TInputOptions in;
    in.FileName = source();
    in.StartOffset = start();
    in.DurationLimit = kLength;
    TOutputOptions out;
    out.FileName = dir.file("cut.mkv");
    out.vcodec = "ffv1"; // lossless, so each frame's luma names it
    out.acodec = "pcm_s16le";
    const TTerminateInfo end = SingleConversion().run(in, out);
    ASSERT_TRUE(end.Finished) << end.ErrorText.toStdString();

    // Output frames sample the source at 0, 1/25 s, ...: the first one is the source frame
    // nearest the start.
    const int first = int(std::lround(startFrames()));
    const QList<double> lumas = test::frameLumas(out.FileName, 25);
    ASSERT_EQ(lumas.size(), 25);
    for (int i = 0; i < lumas.size(); ++i) {
        EXPECT_NEAR(lumas[i] / 2, first + i, 0.25) << "output frame " << i;
    }

    const test::ProbedFile probed = test::ffprobe(out.FileName);
    ASSERT_TRUE(probed.ok);
    const test::ProbedStream* v = probed.first("video");
    const test::ProbedStream* a = probed.first("audio");
    ASSERT_NE(v, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(v->duration, kLength / 1e6, 0.041);
    EXPECT_NEAR(a->duration, kLength / 1e6, 0.03);
    EXPECT_NEAR(a->start, v->start, 0.005);
}

// The frame on screen at the target: the last one that starts at or before it. The grey of
// the picture handed out is the luma 2n in RGB (studio range widened to full range).
QRgb centre(const QImage& picture) {
    return picture.pixel(picture.width() / 2, picture.height() / 2);
}
int shownFrame(const QImage& picture) {
    return int(std::lround((qGreen(centre(picture)) * 219.0 / 255.0 + 16) / 2));
}

TEST_P(ExactStart, PlayerSeekShowsTheFrameSought) {
    ASSERT_TRUE(TFFPlayer::LoadLibraries(QString()));
    test::RecordingSink sink;
    const auto playerOwner = linkedEngine().createPlayer();
    TFFPlayer& player = *playerOwner;
    ASSERT_TRUE(player.Open(source(), &sink, 0));
    ASSERT_TRUE(test::waitUntil([&] { return sink.count() > 0; }));
    player.Pause();
    test::serveEvents(50);

    const size_t before = sink.count();
    player.Seek(TFFPlayer::SeekExact, start());
    ASSERT_TRUE(test::waitUntil([&] { return sink.count() > before; }, 4000));
    test::serveEvents(30);
    const int sought = int(std::floor(startFrames() + 1e-6));
    EXPECT_EQ(shownFrame(player.CurrentFrame()), sought);
    // The picture handed to the screen and the time shown are that frame's own.
    const double frameTime = (pictureOffset(source()) + sought / kFrameRate) * 1e6;
    EXPECT_NEAR(double(sink.times().back()), frameTime, 1000);
    EXPECT_NEAR(double(player.CurrentPosition()), frameTime, 1000);
    player.Stop(true);
}

INSTANTIATE_TEST_SUITE_P(Containers, ExactStart,
                         ::testing::Combine(::testing::ValuesIn(kSources),
                                            ::testing::ValuesIn(kStarts)),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(std::get<0>(info.param).name) + "_at_" +
                                    std::to_string(std::get<1>(info.param) / 1000) + "ms";
                         });

} // namespace
