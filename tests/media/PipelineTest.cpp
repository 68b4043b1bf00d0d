// The conversion task as a pipeline: the bounded queue between its threads, a stress of pauses
// and stops at random moments (nothing hangs, no frame is lost, none passes a stop), and a
// failure on the frame thread that ends the task with its own message. Meant for the
// ThreadSanitizer build as much as for the others.
#include "Fixtures.h"
#include "MediaCheck.h"
#include "TempDir.h"

#include "media/MediaInput.h"
#include "media/OutputSetup.h"
#include "media/StageQueue.h"
#include "media/TranscodeTask.h"

#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace quarn;
using namespace std::chrono_literals;

namespace {

TEST(StageQueue, HoldsNoMoreThanItsCountAndBytesButAlwaysLetsALoneItemIn) {
    using Put = StageQueue<int>::Put;
    struct Case {
        const char* what;
        std::vector<int64_t> sizes; // put in turn without a take
        std::vector<Put> expected;
    };
    const Case cases[] = {
        {"the count bound", {1, 1, 1, 1}, {Put::Done, Put::Done, Put::Done, Put::Full}},
        {"the byte bound", {60, 40, 1}, {Put::Done, Put::Done, Put::Full}},
        {"a lone item bigger than the bound", {500, 1}, {Put::Done, Put::Full}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StageQueue<int> queue(3, 100);
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            int item = int(i);
            EXPECT_EQ(queue.put(item, c.sizes[i], 0us), c.expected[i]) << "item " << i;
        }
        // The end gets through however full the queue is, after everything before it.
        EXPECT_TRUE(queue.putLast(-1));
        int taken = 0, last = 0;
        while (queue.take(last) && last != -1) {
            EXPECT_EQ(last, taken++);
        }
        EXPECT_EQ(last, -1);
    }
}

TEST(StageQueue, AbortWakesBothSidesForGood) {
    StageQueue<int> queue(1, 100);
    int item = 1;
    ASSERT_EQ(queue.put(item, 1, 0us), StageQueue<int>::Put::Done);
    std::atomic<int> putterSaw{-1};
    std::thread putter([&] {
        int second = 2;
        putterSaw = int(queue.put(second, 1, 60s)); // waits for room that never comes
    });
    std::this_thread::sleep_for(20ms);
    queue.abort();
    putter.join();
    EXPECT_EQ(putterSaw.load(), int(StageQueue<int>::Put::Aborted));
    int out = 0;
    EXPECT_FALSE(queue.take(out)) << "what was queued is gone with the abort";
    EXPECT_FALSE(queue.putLast(3));

    StageQueue<int> empty(4, 100);
    std::atomic<bool> takerGot{true};
    std::thread taker([&] {
        int x = 0;
        takerGot = empty.take(x); // waits for an item that never comes
    });
    std::this_thread::sleep_for(20ms);
    empty.abort();
    taker.join();
    EXPECT_FALSE(takerGot.load());
}

TEST(StageQueue, EveryItemCrossesOnceAndInOrderBetweenThreads) {
    StageQueue<std::unique_ptr<int>> queue(4, 64);
    constexpr int kItems = 20000;
    std::thread putter([&] {
        std::mt19937 random(3);
        for (int i = 0; i < kItems; ++i) {
            auto item = std::make_unique<int>(i);
            while (queue.put(item, int64_t(random() % 40), 1ms) != decltype(queue)::Put::Done) {
            }
        }
        queue.putLast(nullptr);
    });
    int next = 0;
    std::unique_ptr<int> item;
    while (queue.take(item) && item) {
        ASSERT_EQ(*item, next++);
    }
    putter.join();
    EXPECT_EQ(next, kItems);
}

struct TaskRun {
    bool finished = false;
    QString error;
    int hooked = 0;
    int hookedAfterStop = 0;
};

// One run of a 3 s H.264 + AAC clip (75 pictures) to `vcodec` + AAC in Matroska, through the
// frame hook. shouldStop holds the asking stage for a while now and then, as a pause does, and
// answers yes from stopAfter on (never when negative).
TaskRun convert(const QString& output, std::mt19937& random, std::chrono::milliseconds stopAfter,
                bool keepStopped, const char* vcodec = "mpeg4") {
    TInputOptions in;
    in.FileName = fixtures::h264AacMp4();
    const ff::InputFormatPtr probe = ff::openInput(in.FileName, {});
    EXPECT_TRUE(probe);
    TOutputOptions out;
    out.FileName = output;
    out.vcodec = vcodec;
    out.acodec = "aac";
    OutputPlan plan = resolveOutput(out, in, probe.get());
    plan.hook = true;

    TaskRun run;
    std::mutex randomLock;
    std::atomic<bool> stopAnswered{false};
    std::atomic<int> hooked{0}, late{0};
    const auto start = std::chrono::steady_clock::now();
    TaskCallbacks cb;
    cb.shouldStop = [&] {
        int hold;
        {
            std::lock_guard lock(randomLock);
            hold = random() % 8 == 0 ? int(random() % 15) : 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(hold));
        const bool stop =
            stopAfter.count() >= 0 && std::chrono::steady_clock::now() - start >= stopAfter;
        if (stop) {
            stopAnswered = true;
        }
        return stop;
    };
    cb.hook = [&](THookInfo& info) {
        ++hooked;
        if (stopAnswered) {
            ++late;
        }
        info.WriteBack = false;
    };
    cb.finishStoppedOutput = keepStopped;
    try {
        TranscodeTask task(0, in, plan, cb);
        run.finished = task.run();
    } catch (const std::exception& e) {
        run.error = QString::fromUtf8(e.what());
    }
    run.hooked = hooked;
    run.hookedAfterStop = late;
    return run;
}

TEST(PipelineStress, PausesAndStopsAtRandomMomentsNeverHangLoseOrPassAFrame) {
    test::TempDir dir;
    std::mt19937 random(11);
    // Uninterrupted, every picture and every sound frame reaches the output.
    const QString whole = dir.file("whole.mkv");
    const TaskRun reference = convert(whole, random, -1ms, true);
    ASSERT_TRUE(reference.finished) << reference.error.toStdString();
    EXPECT_EQ(reference.hooked, 75);
    const test::ProbedFile ref = test::ffprobe(whole);
    ASSERT_TRUE(ref.ok) << ref.error.toStdString();
    ASSERT_TRUE(ref.first("video") && ref.first("audio"));

    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const QString output = dir.file(QStringLiteral("out%1.mkv").arg(round));
        // Every third round pauses only; the others stop somewhere in the run.
        const bool stops = round % 3 != 0;
        const auto stopAfter = stops ? std::chrono::milliseconds(random() % 400) : -1ms;
        const bool keep = round % 2 == 0;
        const TaskRun r = convert(output, random, stopAfter, keep);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        // The frame thread looks for a stop just before the hook; only a frame already past
        // that look when the other thread saw the stop may still go through.
        EXPECT_LE(r.hookedAfterStop, 1);
        if (!stops) {
            EXPECT_TRUE(r.finished);
            EXPECT_EQ(r.hooked, 75);
            const test::ProbedFile got = test::ffprobe(output);
            ASSERT_TRUE(got.ok) << got.error.toStdString();
            EXPECT_EQ(got.first("video")->packets, ref.first("video")->packets);
            EXPECT_EQ(got.first("audio")->packets, ref.first("audio")->packets);
        } else if (!r.finished && keep && QFile::exists(output)) {
            // A stopped output that is kept is a whole file, as far as it goes.
            const test::ProbedFile got = test::ffprobe(output);
            EXPECT_TRUE(got.ok) << got.error.toStdString();
        }
    }
}

// A stop seen once the output's header is out but before any packet: whether or not a stopped
// output is to be kept, a file of a header alone (which players refuse) is not left behind.
TEST(Pipeline, AStopBeforeTheFirstPacketLeavesNoFile) {
    test::TempDir dir;
    TInputOptions in;
    in.FileName = fixtures::h264AacMp4();
    const ff::InputFormatPtr probe = ff::openInput(in.FileName, {});
    ASSERT_TRUE(probe);
    for (const char* format : {"out.mkv", "out.mp4", "out.avi"}) {
        SCOPED_TRACE(format);
        TOutputOptions out;
        out.FileName = dir.file(format);
        out.vcodec = "mpeg4";
        const OutputPlan plan = resolveOutput(out, in, probe.get());
        TaskCallbacks cb;
        cb.shouldStop = [&] { return QFile::exists(out.FileName); };
        cb.finishStoppedOutput = true;
        TranscodeTask task(0, in, plan, cb);
        EXPECT_FALSE(task.run());
        EXPECT_FALSE(QFile::exists(out.FileName));
    }
}

// An output whose every write fails once the header is out (and lossless video, so the
// muxer's buffer overflows long before the end): the muxer fails on the frame thread, and the task
// ends with that failure, not as finished or stopped, and without hanging the input stage that
// keeps feeding it.
TEST(Pipeline, AFailureOnTheFrameThreadEndsTheTaskWithItsMessage) {
    test::TempDir dir;
    const QString output = dir.file("full.mkv");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), output));
    std::mt19937 random(5);
    const TaskRun r = convert(output, random, -1ms, true, "ffv1");
    EXPECT_FALSE(r.finished);
    EXPECT_TRUE(r.error.contains("Error writing")) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains("No space left on device")) << r.error.toStdString();
}

} // namespace
