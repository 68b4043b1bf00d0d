// Damaged sources in the engine: what can be decoded of a cut, zeroed or bit-flipped file is
// rescued and the loss told, a stop honoured while one packet makes thousands of frames, time
// stamp jumps folded away, nothing converted far beyond a declared length, and a named pipe
// refused before anything waits on it.
#include "Fixtures.h"
#include "MediaCheck.h"
#include "TempDir.h"

#include "media/LinkedEngine.h"
#include "media/MediaInput.h"
#include "media/OutputSetup.h"
#include "media/SingleConversion.h"
#include "media/TAVProbe.h"
#include "media/TFFmpegVCL.h"
#include "media/TranscodeTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quarn;

namespace {

// A stop asked at any point of a task, the set-up included (the input's opening, the
// encoders'), ends it as stopped, never as a failure; one seen before the output was opened
// leaves no output at all. The n-th question "stop now?" is the first answered yes.
TEST(StopDuringSetUp, EveryMomentEndsAsAStopAndTheEarlyOnesWriteNothing) {
    test::TempDir dir;
    TInputOptions in;
    in.FileName = fixtures::h264AacMp4();
    const ff::InputFormatPtr probe = ff::openInput(in.FileName, {});
    ASSERT_TRUE(probe);
    TOutputOptions out;
    out.vcodec = "libx264";
    out.vpre = "libx264-ultrafast";
    for (int n : {1, 2, 3, 5, 8, 13, 21, 34, 55}) {
        SCOPED_TRACE(n);
        const QString output = dir.file(QStringLiteral("out%1.mkv").arg(n));
        out.FileName = output;
        const OutputPlan plan = resolveOutput(out, in, probe.get());
        int asked = 0;
        bool openedBeforeStop = false;
        QStringList log;
        TaskCallbacks cb;
        cb.shouldStop = [&] {
            if (++asked == n) {
                openedBeforeStop = QFileInfo::exists(output);
            }
            return asked >= n;
        };
        cb.finishStoppedOutput = false;
        cb.log = [&](const QString& line) { log << line; };
        TranscodeTask task(0, in, plan, cb);
        bool finished = true;
        EXPECT_NO_THROW(finished = task.run());
        EXPECT_FALSE(finished);
        EXPECT_TRUE(log.join('\n').contains("stopped")) << log.join('\n').toStdString();
        // The opening asks too: the very first question comes before the output exists.
        if (n == 1) {
            EXPECT_FALSE(openedBeforeStop);
        }
        if (!openedBeforeStop) {
            EXPECT_FALSE(QFileInfo::exists(output)) << "asked " << asked;
        }
    }
}

TEST(DamagedSource, StopWhileTheFrameRateStepRepeatsOnePacketReturnsAtOnce) {
    test::TempDir dir;
    auto owner = linkedEngine().createEncoder(); // on the heap, as in the control tests
    TFFmpegVCL& vcl = *owner;
    vcl.setProgressInterval(100);
    TInputOptions in;
    in.FileName = fixtures::oneFps720p(); // each packet becomes 240 frames
    ASSERT_EQ(vcl.AddTask(in), 0);
    TOutputOptions out;
    out.vcodec = "mpeg4";
    out.r = "240";
    ASSERT_TRUE(vcl.SetOutputFile(0, dir.file("out.mkv"), out));
    int64_t reached = 0;
    QList<TTerminateInfo> ends;
    QObject::connect(&vcl, &TFFmpegVCL::OnProgress,
                     [&](const TProgressInfo& p) { reached = p.CurrentTime; });
    QObject::connect(&vcl, &TFFmpegVCL::OnTerminate, [&](const TTerminateInfo& e) { ends << e; });
    vcl.StartTask(1);
    // Past 5 s the frame rate step has been repeating frames, each second from one packet.
    QElapsedTimer waited;
    waited.start();
    while (reached < 5000000 && vcl.IsWorking()) {
        ASSERT_LT(waited.elapsed(), 120000);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(vcl.IsWorking()) << "the conversion ended before the stop";
    QElapsedTimer stop;
    stop.start();
    vcl.StopAll(true);
    const qint64 ms = stop.elapsed();
    RecordProperty("stop_ms", int(ms));
    // Half a second is the aim (see bench/); only a stop that waits for the gap to be filled
    // (minutes) crosses this bound.
    EXPECT_LT(ms, 10000) << "the stop returned after " << ms << " ms";
    ASSERT_EQ(ends.size(), 2);
    EXPECT_FALSE(ends[0].Finished);
    EXPECT_FALSE(ends[0].Failed) << ends[0].ErrorText.toStdString();
}

struct Converted {
    TTerminateInfo end;
    test::ProbedFile file;
};

Converted convert(const QString& source, const QString& output, int64_t start = kUnsetTime) {
    SingleConversion conversion;
    TInputOptions in;
    in.FileName = source;
    in.StartOffset = start;
    TOutputOptions out;
    out.vcodec = "mpeg4";
    out.FileName = output;
    Converted c;
    c.end = conversion.run(in, out);
    c.file = test::ffprobe(output);
    return c;
}

// The ways files get damaged: a download or copy cut short, a tail overwritten with zeros, and
// one byte in a hundred flipped past the header (a failing disk or a bad transfer).
enum class Damage { CutAtHalf, CutAt90, TailZeroed, BytesFlipped };

QByteArray damaged(QByteArray bytes, Damage damage) {
    const qsizetype size = bytes.size();
    switch (damage) {
    case Damage::CutAtHalf:
        return bytes.left(size / 2);
    case Damage::CutAt90:
        return bytes.left(size * 9 / 10);
    case Damage::TailZeroed:
        std::fill(bytes.begin() + size * 9 / 10, bytes.end(), '\0');
        return bytes;
    case Damage::BytesFlipped: {
        uint32_t x = 2463534242u; // the same bytes every run
        const qsizetype header = size / 20;
        for (qsizetype i = 0; i < size / 100; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const qsizetype at = header + qsizetype(x % uint32_t(size - header));
            bytes[at] = char(~bytes[at]);
        }
        return bytes;
    }
    }
    return bytes;
}

// Seconds of the file that the ffmpeg tool converts from `source` to Matroska; 0 when it gets
// nothing.
double ffmpegToolLength(const QString& source, const QString& output) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "quiet", "-y", "-i", source, "-c:v", "mpeg4", "-c:a",
                            "libvorbis", output});
    if (!ffmpeg.waitForFinished(120000) || !QFileInfo::exists(output)) {
        return 0;
    }
    const test::ProbedFile probed = test::ffprobe(output);
    return probed.ok ? probed.duration : 0;
}

TEST(DamagedSource, WhatCanBeDecodedIsRescuedAndTheLossIsTold) {
    const struct {
        const char* name;
        QString file;
    } sources[] = {
        {"mp4", fixtures::h264AacMp4()},
        {"mkv", fixtures::h264VorbisMkv()},
        {"avi", fixtures::mpeg4Mp3Avi()},
        {"mpeg-ps", fixtures::mpeg2Mp2Ps()},
        {"mpeg-ts", fixtures::mpeg2InterlacedTs()},
        {"mp3", fixtures::audioOnlyMp3()},
    };
    const struct {
        const char* name;
        Damage damage;
    } damages[] = {{"cut at 50%", Damage::CutAtHalf},
                   {"cut at 90%", Damage::CutAt90},
                   {"tail zeroed", Damage::TailZeroed},
                   {"1% flipped", Damage::BytesFlipped}};
    test::TempDir dir;
    for (const auto& source : sources) {
        QFile original(source.file);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        const QString extension = QFileInfo(source.file).suffix();
        for (const auto& d : damages) {
            SCOPED_TRACE(std::string(source.name) + ", " + d.name);
            const QString file =
                dir.file(QStringLiteral("%1 %2.%3")
                             .arg(QLatin1String(source.name), QLatin1String(d.name), extension));
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(damaged(bytes, d.damage));
            out.close();
            const double reference = ffmpegToolLength(file, file + ".ffmpeg.mkv");
            const Converted c = convert(file, file + ".out.mkv");
            RecordProperty(
                std::string(source.name) + " " + d.name,
                QStringLiteral("%1 s of %2 s").arg(c.file.duration).arg(reference).toStdString());
            if (reference < 0.1) {
                // The ffmpeg tool gets nothing: a failure, or what could be rescued with the
                // loss told, never a whole file.
                EXPECT_TRUE(c.end.Failed || !c.end.LossText.isEmpty());
                continue;
            }
            ASSERT_TRUE(c.end.Finished) << c.end.ErrorText.toStdString();
            EXPECT_FALSE(c.end.LossText.isEmpty()) << "a damaged file passed as whole";
            EXPECT_GE(c.file.duration, 0.9 * reference)
                << c.file.duration << " s where the ffmpeg tool gets " << reference << " s; "
                << c.end.LossText.toStdString();
        }
    }
}

TEST(DamagedSource, AWholeFileHasNoLoss) {
    test::TempDir dir;
    for (const QString& source :
         {fixtures::h264AacMp4(), fixtures::h264VorbisMkv(), fixtures::mpeg4Mp3Avi(),
          fixtures::mpeg2Mp2Ps(), fixtures::mpeg2InterlacedTs(), fixtures::audioOnlyMp3(),
          fixtures::variableRate(), fixtures::sizeChange(), fixtures::surround51(),
          fixtures::rampMpeg2Ts(), fixtures::rampH264M2ts(), fixtures::rampMpeg4Avi(),
          fixtures::startAt10s(), fixtures::quietToneWav()}) {
        SCOPED_TRACE(source.toStdString());
        // Whole, and from a start within, where the decoders first meet packets they cannot
        // start from.
        for (const int64_t start : {kUnsetTime, int64_t(1300000)}) {
            const Converted c = convert(
                source,
                dir.file(QStringLiteral("%1 %2.mkv").arg(QFileInfo(source).fileName()).arg(start)),
                start);
            ASSERT_TRUE(c.end.Finished) << c.end.ErrorText.toStdString();
            EXPECT_TRUE(c.end.LossText.isEmpty()) << start << ": " << c.end.LossText.toStdString();
            EXPECT_EQ(c.end.MissingTime, 0);
        }
    }
}

TEST(DamagedSource, TimeStampJumpsOfProgramStreamsAreFoldedAway) {
    test::TempDir dir;
    const Converted c = convert(fixtures::jump1hPs(), dir.file("out.mkv"));
    ASSERT_TRUE(c.end.Finished) << c.end.ErrorText.toStdString();
    ASSERT_TRUE(c.file.ok) << c.file.error.toStdString();
    // The source's 2 s, not an hour of one repeated picture.
    EXPECT_NEAR(c.file.duration, 2.0, 0.3);
    ASSERT_NE(c.file.first("video"), nullptr);
    ASSERT_NE(c.file.first("audio"), nullptr);
    EXPECT_NEAR(c.file.first("video")->duration, 2.0, 0.3);
    EXPECT_NEAR(c.file.first("audio")->duration, 2.0, 0.3);
}

TEST(DamagedSource, NothingIsConvertedFarBeyondTheDeclaredLength) {
    test::TempDir dir;
    // Declares 1 s; its stamps jump by an hour after 0.5 s in a format that does not flag
    // jumps: what lies beyond the declared length (and a margin) is left out.
    const Converted c = convert(fixtures::gap1hDeclares1sMkv(), dir.file("out.mkv"));
    ASSERT_TRUE(c.end.Finished) << c.end.ErrorText.toStdString();
    ASSERT_TRUE(c.file.ok) << c.file.error.toStdString();
    EXPECT_GT(c.file.duration, 0.4);
    EXPECT_LT(c.file.duration, 3.1);
}

// Opens the pipe for writing after ten seconds, which releases a reader blocked on it, and
// records whether that was needed. Naps rather than timed waits, which ThreadSanitizer
// cannot follow.
class PipeRelease {
public:
    explicit PipeRelease(QString path) : m_path(std::move(path)) {
        m_thread = std::thread([this] {
            for (int i = 0; i < 1000 && !m_done.load(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!m_done.load()) {
                m_neededRelease = true;
                const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        });
    }
    ~PipeRelease() {
        m_done = true;
        m_thread.join();
    }
    bool neededRelease() const { return m_neededRelease.load(); }

private:
    QString m_path;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_neededRelease{false};
    std::thread m_thread;
};

TEST(DamagedSource, NamedPipeIsRefusedBeforeAnythingWaitsOnIt) {
    test::TempDir dir;
    const QString fifo = dir.file("pipe.mkv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PipeRelease release(fifo);
    const auto probeOwner = linkedEngine().createProbe();
    TAVProbe& probe = *probeOwner;
    EXPECT_FALSE(probe.LoadFile(fifo));
    EXPECT_TRUE(probe.LastError().contains("is a named pipe, not a regular file"))
        << probe.LastError().toStdString();
    auto owner = linkedEngine().createEncoder();
    TInputOptions in;
    in.FileName = fifo;
    EXPECT_EQ(owner->AddTask(in), -1);
    EXPECT_TRUE(owner->LastAddTaskError().contains("named pipe"));
    EXPECT_FALSE(release.neededRelease()) << "a reader blocked on the pipe";
}

} // namespace
