// Running, pausing, resuming and stopping batches; the order and content of the events; bad
// inputs. A gate inside the frame hook holds the worker at a known frame, so every check
// happens while a task is certainly running.
#include "Fixtures.h"
#include "MediaCheck.h"
#include "TempDir.h"

#include "media/FFmpegException.h"
#include "media/LinkedEngine.h"
#include "media/TFFmpegVCL.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace quarn;

namespace {

// kHeapNote: encoders and gates are made on the heap in these tests. Their mutexes would
// otherwise reuse the stack addresses of the previous test's, and ThreadSanitizer (which
// forgets a mutex only when its memory is freed) would mix the two up.

// Holds the worker at one frame until the test lets it go.
class Gate {
public:
    explicit Gate(int frame) : m_frame(frame) {}
    void hook(THookInfo* info) {
        m_frames.fetch_add(1);
        if (info->TaskIndex != 0 || info->FrameNumber != m_frame) {
            return;
        }
        std::unique_lock lock(m_mutex);
        m_reached = true;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_released; });
    }
    bool waitReached() {
        std::unique_lock lock(m_mutex);
        // An untimed wait: ThreadSanitizer cannot follow libstdc++'s timed ones. A worker that
        // never arrives shows as the test's time-out.
        m_cv.wait(lock, [this] { return m_reached; });
        return m_reached;
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }
    int frames() const { return m_frames.load(); }

private:
    const int m_frame;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_reached = false, m_released = false;
    std::atomic<int> m_frames{0};
};

// Records every event of an encoder on the UI thread.
struct Recorder {
    QList<TTerminateInfo> ends;
    QList<TProgressInfo> progress;
    QList<TPreviewInfo> previews;
    bool batchEnded = false;

    explicit Recorder(TFFmpegVCL& vcl) {
        QObject::connect(&vcl, &TFFmpegVCL::OnTerminate, [this](const TTerminateInfo& info) {
            ends << info;
            batchEnded = batchEnded || info.TaskIndex == -1;
        });
        QObject::connect(&vcl, &TFFmpegVCL::OnProgress,
                         [this](const TProgressInfo& p) { progress << p; });
        QObject::connect(&vcl, &TFFmpegVCL::OnPreviewBitmap,
                         [this](const TPreviewInfo& p) { previews << p; });
    }
    bool waitForBatchEnd(int seconds = 120) {
        QElapsedTimer t;
        t.start();
        while (!batchEnded && t.elapsed() < seconds * 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return batchEnded;
    }
    QList<int> endOrder() const {
        QList<int> order;
        for (const TTerminateInfo& e : ends) {
            order << e.TaskIndex;
        }
        return order;
    }
};

int addTask(TFFmpegVCL& vcl, const QString& source, const QString& output, bool hook = false) {
    TInputOptions in;
    in.FileName = source;
    const int task = vcl.AddTask(in);
    if (task < 0) {
        return task;
    }
    TOutputOptions out;
    out.vcodec = "libx264";
    out.vpre = "libx264-ultrafast";
    out.CustomHook = hook;
    vcl.SetOutputFile(task, output, out);
    return task;
}

TEST(EncoderControl, TasksRunInOrderWithGrowingProgress) {
    test::TempDir dir;
    auto owner = linkedEngine().createEncoder(); // on the heap: see kHeapNote
    TFFmpegVCL& vcl = *owner;
    vcl.setProgressInterval(100);
    vcl.setPreviewBitmap(true);
    Recorder rec(vcl);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(addTask(vcl, fixtures::h264AacMp4(), dir.file(QString("out%1.mkv").arg(i))), i);
    }
    vcl.StartTask(1);
    EXPECT_TRUE(vcl.IsWorking());
    ASSERT_TRUE(rec.waitForBatchEnd());
    EXPECT_FALSE(vcl.IsWorking());
    EXPECT_EQ(rec.endOrder(), (QList<int>{0, 1, 2, -1}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(rec.ends[i].Finished);
        EXPECT_FALSE(rec.ends[i].Failed);
        EXPECT_TRUE(test::ffprobe(dir.file(QString("out%1.mkv").arg(i))).ok);
    }

    // Progress: per task never backwards, tasks in order, and the last value is the total.
    ASSERT_FALSE(rec.progress.isEmpty());
    int task = 0;
    int64_t last = -1;
    QMap<int, TProgressInfo> final;
    for (const TProgressInfo& p : rec.progress) {
        ASSERT_GE(p.TaskIndex, task);
        if (p.TaskIndex != task) {
            task = p.TaskIndex;
            last = -1;
        }
        EXPECT_GE(p.CurrentTime, last);
        EXPECT_NEAR(p.TotalTime, 3000000, 50000);
        last = p.CurrentTime;
        final[p.TaskIndex] = p;
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(final.contains(i));
        EXPECT_EQ(final[i].CurrentTime, final[i].TotalTime);
    }
    // The size follows what was written, though Matroska holds seconds of packets in a
    // cluster before they reach the file: past half of the file, at least a third of the
    // final size is told, and the size never shrinks.
    QMap<int, int64_t> lastSize;
    for (const TProgressInfo& p : rec.progress) {
        EXPECT_GE(p.OutputSize, lastSize.value(p.TaskIndex));
        lastSize[p.TaskIndex] = p.OutputSize;
        if (p.CurrentTime * 2 >= p.TotalTime) {
            const qint64 written =
                QFileInfo(dir.file(QString("out%1.mkv").arg(p.TaskIndex))).size();
            EXPECT_GE(p.OutputSize * 3, written)
                << "task " << p.TaskIndex << " at " << p.CurrentTime;
        }
    }
    ASSERT_FALSE(rec.previews.isEmpty());
    EXPECT_EQ(rec.previews.first().Bitmap.size(), QSize(320, 240));
}

// A UI thread that serves no events while the tasks run finds one progress and at most one
// preview event per task waiting, the newest ones, and still every task end in order.
TEST(EncoderControl, ABusyUiThreadGetsOnlyTheNewestProgressAndPreviewOfATask) {
    test::TempDir dir;
    auto owner = linkedEngine().createEncoder(); // on the heap: see kHeapNote
    TFFmpegVCL& vcl = *owner;
    vcl.setProgressInterval(100);
    vcl.setPreviewBitmap(true);
    // 10 ms a frame: a task of 75 frames posts several progress and preview events.
    std::atomic<int> lastFrames[2] = {0, 0};
    vcl.setOnCustomHook([&](TFFmpegVCL*, THookInfo* info) {
        QThread::msleep(10);
        lastFrames[info->TaskIndex].store(info->FrameNumber);
    });
    Recorder rec(vcl);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(addTask(vcl, fixtures::h264AacMp4(), dir.file(QString("out%1.mkv").arg(i)), true),
                  i);
    }
    vcl.StartTask(1);
    // Busy: no event is served until both tasks have passed their last frame, and a second
    // more for the flush, the trailer and the final progress.
    while (lastFrames[1].load() < 75) {
        QThread::msleep(20);
    }
    QThread::msleep(1000);
    EXPECT_TRUE(rec.progress.isEmpty());
    ASSERT_TRUE(rec.waitForBatchEnd());

    EXPECT_EQ(rec.endOrder(), (QList<int>{0, 1, -1}));
    ASSERT_EQ(rec.progress.size(), 2);
    ASSERT_LE(rec.previews.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rec.progress[i].TaskIndex, i);
        EXPECT_EQ(rec.progress[i].CurrentTime, rec.progress[i].TotalTime);
        EXPECT_TRUE(rec.ends[i].Finished);
    }
    for (const TPreviewInfo& p : rec.previews) {
        EXPECT_GT(p.FrameNumber, 50) << "task " << p.TaskIndex;
    }
}

TEST(EncoderControl, OperationsAreRefusedWhileWorking) {
    test::TempDir dir;
    auto owner = linkedEngine().createEncoder(); // on the heap: see kHeapNote
    TFFmpegVCL& vcl = *owner;
    auto gateOwner = std::make_unique<Gate>(10);
    Gate& gate = *gateOwner;
    vcl.setOnCustomHook([&](TFFmpegVCL*, THookInfo* info) { gate.hook(info); });
    Recorder rec(vcl);
    ASSERT_EQ(addTask(vcl, fixtures::h264AacMp4(), dir.file("a.mkv"), true), 0);
    vcl.StartTask(1);
    ASSERT_TRUE(gate.waitReached());

    auto refused = [](auto&& call, const char* text) {
        try {
            call();
        } catch (const FFmpegException& e) {
            return e.text() == text;
        }
        return false;
    };
    TInputOptions in;
    in.FileName = fixtures::h264AacMp4();
    EXPECT_TRUE(refused([&] { vcl.ClearTasks(); }, "Cannot ClearTasks while working."));
    EXPECT_TRUE(refused([&] { vcl.AddTask(in); }, "Cannot AddTask while working."));
    EXPECT_TRUE(refused([&] { vcl.SetOutputFile(0, "x.mkv", TOutputOptions()); },
                        "Cannot SetOutputFile while working."));
    EXPECT_TRUE(refused([&] { vcl.RemoveTask(0); }, "Cannot RemoveTask while working."));
    EXPECT_TRUE(refused([&] { vcl.StartTask(1); }, "Cannot StartTask while working."));
    gate.release();
    ASSERT_TRUE(rec.waitForBatchEnd());
    EXPECT_EQ(vcl.TaskCount(), 1);
    vcl.ClearTasks(); // allowed again once the batch end was reported
    EXPECT_EQ(vcl.TaskCount(), 0);
}

TEST(EncoderControl, ClearTasksIsAllowedInTheBatchEndHandler) {
    test::TempDir dir;
    auto owner = linkedEngine().createEncoder(); // on the heap: see kHeapNote
    TFFmpegVCL& vcl = *owner;
    bool cleared = false;
    QObject::connect(&vcl, &TFFmpegVCL::OnTerminate, [&](const TTerminateInfo& info) {
        if (info.TaskIndex == -1) {
            vcl.ClearTasks();
            cleared = true;
        }
    });
    Recorder rec(vcl);
    addTask(vcl, fixtures::h264AacMp4(), dir.file("a.mkv"));
    vcl.StartTask(1);
    ASSERT_TRUE(rec.waitForBatchEnd());
    EXPECT_TRUE(cleared);
    EXPECT_EQ(vcl.TaskCount(), 0);
}

TEST(EncoderControl, PauseHoldsTheWorkerAndResumeFinishes) {
    test::TempDir dir;
    auto owner = linkedEngine().createEncoder(); // on the heap: see kHeapNote
    TFFmpegVCL& vcl = *owner;
    auto gateOwner = std::make_unique<Gate>(10);
    Gate& gate = *gateOwner;
    vcl.setOnCustomHook([&](TFFmpegVCL*, THookInfo* info) { gate.hook(info); });
    Recorder rec(vcl);
    addTask(vcl, fixtures::h264AacMp4(), dir.file("a.mkv"), true);
    vcl.StartTask(1);
    ASSERT_TRUE(gate.waitReached());
    vcl.PauseAll();
    EXPECT_TRUE(vcl.IsPaused());
    gate.release();

    // While paused no further frame is decoded (the worker may finish the packet in hand).
    QThread::msleep(200);
    const int atPause = gate.frames();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(gate.frames(), atPause);
    EXPECT_LT(atPause, 75);
    EXPECT_FALSE(rec.batchEnded);

    vcl.ResumeAll();
    ASSERT_TRUE(rec.waitForBatchEnd());
    ASSERT_EQ(rec.endOrder(), (QList<int>{0, -1}));
    EXPECT_TRUE(rec.ends[0].Finished);
    EXPECT_EQ(gate.frames(), 75);
}

struct StopCase {
    const char* name;
    bool pauseFirst;
    // The caller throws the stopped output away: the task ends without draining x264 (whose
    // frame threads are busy with the frames before the gate) or finishing the file.
    bool discard = false;
};

class StopAllTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopAllTest, StopsRunningAndPendingTasksCleanly) {
    test::TempDir dir;
    auto owner = linkedEngine().createEncoder(); // on the heap: see kHeapNote
    TFFmpegVCL& vcl = *owner;
    vcl.setDiscardStoppedOutput(GetParam().discard);
    auto gateOwner = std::make_unique<Gate>(10);
    Gate& gate = *gateOwner;
    vcl.setOnCustomHook([&](TFFmpegVCL*, THookInfo* info) { gate.hook(info); });
    Recorder rec(vcl);
    addTask(vcl, fixtures::redThenBlue12s(), dir.file("running.mkv"), true);
    addTask(vcl, fixtures::h264AacMp4(), dir.file("pending.mkv"), true);
    vcl.StartTask(1);
    ASSERT_TRUE(gate.waitReached());
    if (GetParam().pauseFirst) {
        vcl.PauseAll();
    }
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    vcl.StopAll(false); // the stop flag is up before the worker leaves the hook
    gate.release();
    vcl.StopAll(true);

    // Waiting served the UI thread: the queued timer ran and every end was delivered.
    EXPECT_TRUE(timerFired);
    EXPECT_FALSE(vcl.IsWorking());
    ASSERT_EQ(rec.endOrder(), (QList<int>{0, 1, -1}));
    EXPECT_FALSE(rec.ends[0].Finished);
    EXPECT_FALSE(rec.ends[0].Failed);
    EXPECT_TRUE(rec.ends[0].Started);
    EXPECT_FALSE(rec.ends[1].Finished);
    EXPECT_FALSE(rec.ends[1].Failed);
    EXPECT_FALSE(rec.ends[1].Started); // ended by the stop before its turn

    EXPECT_FALSE(QFile::exists(dir.file("pending.mkv")));
    if (GetParam().discard) {
        // Left as it stood for its caller to remove; the encoder is closed off the task's path
        // and freed before the engine goes (owner.reset() waits for it).
        EXPECT_TRUE(QFile::exists(dir.file("running.mkv")));
        owner.reset();
        return;
    }
    // The stopped output is complete as far as it goes; the pending task wrote nothing.
    const test::ProbedFile probed = test::ffprobe(dir.file("running.mkv"));
    ASSERT_TRUE(probed.ok) << probed.error.toStdString();
    ASSERT_NE(probed.first("video"), nullptr);
    EXPECT_LT(probed.first("video")->duration, 11.0);
    EXPECT_FALSE(QFile::exists(dir.file("pending.mkv")));
}

INSTANTIATE_TEST_SUITE_P(Media, StopAllTest,
                         ::testing::Values(StopCase{"running", false}, StopCase{"paused", true},
                                           StopCase{"discarding", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Threads of this process right now (the engine's workers, encoder threads, x264's threads).
int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

TEST(EncoderControl, StopWhileTheEncoderThreadIsInsideASlowX264CallEndsTheTaskAndLeavesNothing) {
    // The hook fills every picture with noise and x264 works at 640x360, preset veryslow: the
    // encoder thread is the bottleneck, so by the gate's frame the task has been handing it
    // frames as fast as it takes them, and it is inside a long x264 call (its frame threads and
    // lookahead busy) with frames queued when the stop comes. The task ends stopped without
    // waiting for that call; the encoder thread and x264 go to the reaper, which the engine's
    // destruction drains.
    // ThreadSanitizer starts a helper thread of its own with the process's first thread: have
    // it started before counting.
    std::thread([] {}).join();
    const int threadsBefore = threadCount();
    test::TempDir dir;
    auto owner = linkedEngine().createEncoder(); // on the heap: see kHeapNote
    TFFmpegVCL& vcl = *owner;
    vcl.setDiscardStoppedOutput(true);
    auto gateOwner = std::make_unique<Gate>(100);
    Gate& gate = *gateOwner;
    vcl.setOnCustomHook([&](TFFmpegVCL*, THookInfo* info) {
        QImage& picture = *info->Bitmap;
        quint32 state = 0x9e3779b9u * quint32(info->FrameNumber);
        for (int y = 0; y < picture.height(); ++y) {
            uchar* line = picture.scanLine(y);
            for (int x = 0; x < picture.width() * 3; ++x) {
                state = state * 1664525u + 1013904223u;
                line[x] = uchar(state >> 24);
            }
        }
        gate.hook(info);
    });
    Recorder rec(vcl);
    TInputOptions in;
    in.FileName = fixtures::redThenBlue12s();
    const int task = vcl.AddTask(in);
    ASSERT_GE(task, 0);
    TOutputOptions out;
    out.vcodec = "libx264";
    out.vpre = "libx264-veryslow";
    out.s = "640x360";
    out.CustomHook = true;
    vcl.SetOutputFile(task, dir.file("slow.mkv"), out);
    vcl.StartTask(1);
    ASSERT_TRUE(gate.waitReached());
    vcl.StopAll(false);
    gate.release();
    vcl.StopAll(true); // only the test's time-out bounds a hang

    ASSERT_EQ(rec.endOrder(), (QList<int>{0, -1}));
    EXPECT_TRUE(rec.ends[0].Started);
    EXPECT_FALSE(rec.ends[0].Finished);
    EXPECT_FALSE(rec.ends[0].Failed) << rec.ends[0].ErrorText.toStdString();
    owner.reset();
    // Nothing is left running: the encoder thread and x264's threads have been joined.
    EXPECT_LE(threadCount(), threadsBefore);
}

TEST(EncoderControl, StopAllBeforeAnyTaskStartedEndsThemAtOnce) {
    test::TempDir dir;
    auto owner = linkedEngine().createEncoder(); // on the heap: see kHeapNote
    TFFmpegVCL& vcl = *owner;
    Recorder rec(vcl);
    addTask(vcl, fixtures::h264AacMp4(), dir.file("a.mkv"));
    addTask(vcl, fixtures::h264AacMp4(), dir.file("b.mkv"));
    vcl.StartTask(1);
    vcl.StopAll(true);
    EXPECT_EQ(rec.endOrder().last(), -1);
    EXPECT_EQ(rec.ends.size(), 3);
    EXPECT_FALSE(rec.ends[1].Finished);
}

TEST(EncoderControl, StopAllWhenIdleReturnsAtOnce) {
    auto owner = linkedEngine().createEncoder(); // on the heap: see kHeapNote
    TFFmpegVCL& vcl = *owner;
    vcl.StopAll(true);
    vcl.PauseAll();
    vcl.ResumeAll();
    EXPECT_FALSE(vcl.IsWorking());
}

TEST(BadInput, UnopenableFilesAreRefusedByAddTask) {
    auto owner = linkedEngine().createEncoder(); // on the heap: see kHeapNote
    TFFmpegVCL& vcl = *owner;
    for (const QString& file : {fixtures::randomBytes(), fixtures::headerOnlyMkv(),
                                QStringLiteral("/nonexistent/clip.mkv")}) {
        TInputOptions in;
        in.FileName = file;
        EXPECT_EQ(vcl.AddTask(in), -1) << file.toStdString();
    }
    EXPECT_EQ(vcl.TaskCount(), 0);
}

TEST(BadInput, FailedTasksReportWhyAndTheBatchGoesOn) {
    test::TempDir dir;
    auto owner = linkedEngine().createEncoder(); // on the heap: see kHeapNote
    TFFmpegVCL& vcl = *owner;
    Recorder rec(vcl);
    // 0: a file of which nothing decodes; 1: options refused by SetOutputFile; 2: no output
    // set; 3: a good file.
    ASSERT_EQ(addTask(vcl, fixtures::garbledMkv(), dir.file("garbled.mkv")), 0);
    TInputOptions in;
    in.FileName = fixtures::h264AacMp4();
    ASSERT_EQ(vcl.AddTask(in), 1);
    TOutputOptions bad;
    bad.s = "huge";
    EXPECT_FALSE(vcl.SetOutputFile(1, dir.file("bad.mkv"), bad));
    ASSERT_EQ(vcl.AddTask(in), 2);
    ASSERT_EQ(addTask(vcl, fixtures::h264AacMp4(), dir.file("good.mkv")), 3);
    vcl.StartTask(1);
    ASSERT_TRUE(rec.waitForBatchEnd());
    ASSERT_EQ(rec.endOrder(), (QList<int>{0, 1, 2, 3, -1}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(rec.ends[i].Failed) << i;
        EXPECT_FALSE(rec.ends[i].Finished) << i;
        EXPECT_FALSE(rec.ends[i].ErrorText.isEmpty()) << i;
    }
    EXPECT_EQ(rec.ends[1].ErrorText, "Incorrect frame size");
    EXPECT_TRUE(rec.ends[3].Finished);
}

} // namespace

namespace {

TEST(BadInput, ALongerTrackThatIsNotConvertedIsNoTruncation) {
    test::TempDir dir;
    // 3 s of picture and sound, plus a second sound track of 8 s that is not converted.
    const QString source = dir.file("two_tracks.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-v",    "error", "-y",
                            "-f",       "lavfi", "-i",    "testsrc=s=160x120:r=25:d=3",
                            "-f",       "lavfi", "-i",    "sine=d=3",
                            "-f",       "lavfi", "-i",    "sine=f=880:d=8",
                            "-map",     "0",     "-map",  "1",
                            "-map",     "2",     "-c:v",  "mpeg4",
                            "-c:a",     "aac",   source});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);
    const auto vclOwner = linkedEngine().createEncoder();
    TFFmpegVCL& vcl = *vclOwner;
    Recorder rec(vcl);
    ASSERT_EQ(addTask(vcl, source, dir.file("out.mkv")), 0);
    vcl.StartTask(1);
    ASSERT_TRUE(rec.waitForBatchEnd());
    EXPECT_TRUE(rec.ends[0].Finished) << rec.ends[0].ErrorText.toStdString();
}

} // namespace
