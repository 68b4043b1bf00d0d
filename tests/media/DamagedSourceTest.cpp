// Damaged sources in the engine: a stop honoured while one packet makes thousands of frames,
// time stamp jumps folded away, nothing converted far beyond a declared length, and a named
// pipe refused before anything waits on it.
#include "Fixtures.h"
#include "MediaCheck.h"
#include "TempDir.h"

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

TEST(DamagedSource, StopDuringTheFramesThatFillATimeStampGapReturnsAtOnce) {
    test::TempDir dir;
    auto owner = std::make_unique<TFFmpegVCL>(); // on the heap, as in the control tests
    TFFmpegVCL& vcl = *owner;
    vcl.setProgressInterval(100);
    TInputOptions in;
    in.FileName = fixtures::gap1hMkv(); // declares its hour: the gap is filled, not folded
    ASSERT_EQ(vcl.AddTask(in), 0);
    TOutputOptions out;
    out.vcodec = "mpeg4";
    ASSERT_TRUE(vcl.SetOutputFile(0, dir.file("out.mkv"), out));
    int64_t reached = 0;
    QList<TTerminateInfo> ends;
    QObject::connect(&vcl, &TFFmpegVCL::OnProgress,
                     [&](const TProgressInfo& p) { reached = p.CurrentTime; });
    QObject::connect(&vcl, &TFFmpegVCL::OnTerminate, [&](const TTerminateInfo& e) { ends << e; });
    vcl.StartTask(1);
    // The source holds half a second before its gap: past 5 s the frame rate step is
    // repeating one frame for the gap, all from a single packet.
    QElapsedTimer waited;
    waited.start();
    while (reached < 5000000 && vcl.IsWorking()) {
        ASSERT_LT(waited.elapsed(), 120000);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(vcl.IsWorking()) << "the gap was not filled";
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

Converted convert(const QString& source, const QString& output) {
    SingleConversion conversion;
    TInputOptions in;
    in.FileName = source;
    TOutputOptions out;
    out.vcodec = "mpeg4";
    out.FileName = output;
    Converted c;
    c.end = conversion.run(in, out);
    c.file = test::ffprobe(output);
    return c;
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
    TAVProbe probe;
    EXPECT_FALSE(probe.LoadFile(fifo));
    EXPECT_TRUE(probe.LastError().contains("is a named pipe, not a regular file"))
        << probe.LastError().toStdString();
    auto owner = std::make_unique<TFFmpegVCL>();
    TInputOptions in;
    in.FileName = fifo;
    EXPECT_EQ(owner->AddTask(in), -1);
    EXPECT_TRUE(owner->LastAddTaskError().contains("named pipe"));
    EXPECT_FALSE(release.neededRelease()) << "a reader blocked on the pipe";
}

} // namespace
