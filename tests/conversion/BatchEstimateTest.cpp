// The batch's speed and remaining-time figures from recorded progress (no clock involved), the
// batch's percentage, the length a task converts, and the texts that show them.
#include "conversion/BatchEstimate.h"
#include "conversion/Texts.h"
#include "media/Options.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace quarn;

namespace {

// Times in these tests are whole microseconds, so S is one second, and every figure in seconds
// goes through us() before it reaches the code under test.
constexpr int64_t S = 1'000'000;

// Rounds half away from zero to the nearest microsecond, for example us(1.5) is 1500000; plain
// truncation would drop a microsecond from values like 0.1 s.
int64_t us(double seconds) {
    return int64_t(seconds * double(S) + (seconds >= 0 ? 0.5 : -0.5));
}

// A task that starts at `startWall` seconds and then converts, for each segment, `seconds`
// of wall time at `speed`; a progress point every half second, as the encoder reports.
TaskTrack track(double length, double startWall,
                std::vector<std::pair<double, double>> segments = {},
                TaskState state = TaskState::Running) {
    TaskTrack t;
    t.length = us(length);
    // A task given no segments and left Running has converted nothing, so it becomes Waiting; an
    // explicit Finished, Failed, Stopped or NotStarted is kept even without segments.
    t.state = segments.empty() && state == TaskState::Running ? TaskState::Waiting : state;
    double wall = startWall;
    double converted = 0;
    for (const auto& [seconds, speed] : segments) {
        // The step count rounds seconds to half seconds, so a 1.5 s segment gives 3 points; the
        // first point lies half a second after startWall, and no point is recorded at startWall
        // itself.
        for (int step = 1; step <= int(seconds * 2 + 0.5); ++step) {
            wall += 0.5;
            // Each half second adds half the speed to the converted length: at 2× each point is
            // one converted second further on.
            converted += 0.5 * speed;
            t.points << ProgressPoint{us(wall), us(converted)};
        }
    }
    return t;
}

// A task of the given length that has not started, with no progress points, placed at wall time 0.
TaskTrack waiting(double length) {
    return track(length, 0);
}

// `asked` is the task whose own remaining time is wanted; `now` is the wall time, in seconds, at
// which the figures are taken.
struct EstimateCase {
    const char* name;
    QList<TaskTrack> tasks;
    int asked;
    double now;
    bool known;
    double speed;
    double taskRemaining;  // seconds; -1 unknown
    double batchRemaining; // seconds; -1 unknown
};

// Worked example for the speed-change case at now = 8: the window spans 3 to 8 s, so 3 s at 2×
// gives 6 s and 2 s at 1× gives 2 s, and 8 / 5 = 1.6. 14 of 20 s are done, so 6 / 1.6 = 3.75 s
// remain, and (6 + 10) / 1.6 = 10 s remain for the batch.
TEST(BatchEstimate, FiguresByCase) {
    const EstimateCase cases[] = {
        {"the first two seconds tell nothing",
         {track(20, 0, {{1.5, 2.0}}), waiting(10)},
         0,
         1.5,
         false,
         0,
         -1,
         -1},
        {"steady speed",
         {track(20, 0, {{6, 2.0}}), waiting(10)},
         0,
         6,
         true,
         2.0,
         4,  // 8 s left at 2×
         9}, // (8 + 10) s at 2×
        {"a speed change moves the average over the window, not at once",
         {track(20, 0, {{6, 2.0}, {2, 1.0}}), waiting(10)},
         0,
         8,
         true,
         1.6, // 8 s converted in the last 5 s
         3.75,
         10},
        {"a speed change settles once the window holds only the new speed",
         {track(20, 0, {{6, 2.0}, {6, 1.0}}), waiting(10)},
         0,
         12,
         true,
         1.0,
         2,
         12},
        {"a running task of unknown length: speed only",
         {track(0, 0, {{6, 2.0}}), waiting(10)},
         0,
         6,
         true,
         2.0,
         -1,
         -1},
        {"a waiting task of unknown length: no batch end",
         {track(20, 0, {{6, 2.0}}), waiting(0)},
         0,
         6,
         true,
         2.0,
         4,
         -1},
        {"a task just started takes the batch's speed until it has two seconds of its own",
         // Task 0 converted 20 s in 10 s; task 1 converted 1.5 s in its first half second.
         {track(20, 0, {{10, 2.0}}, TaskState::Finished), track(10, 10, {{0.5, 3.0}})},
         1,
         10.5,
         true,
         2.1, // (9 + 1.5) s in the last 5 s
         8.5 / 2.1,
         8.5 / 2.1},
        {"a task with two seconds of its own has its own speed",
         {track(20, 0, {{10, 2.0}}, TaskState::Finished), track(10, 10, {{2.5, 3.0}})},
         1,
         12.5,
         true,
         3.0,
         2.5 / 3.0,
         2.5 / 3.0}, // the last file's time is the batch's
        {"an ended task has nothing left",
         {track(20, 0, {{10, 2.0}}, TaskState::Failed), track(10, 10, {{3, 2.0}})},
         0,
         13,
         true,
         2.0,
         0,
         2},
        {"a stopped task has nothing left; a task whose end has not arrived still counts",
         {track(20, 0, {{4, 2.0}}, TaskState::Stopped), waiting(10)},
         0,
         4,
         true,
         2.0,
         0,
         5},
    };
    for (const EstimateCase& c : cases) {
        // Names the failing case in gtest's output, since all cases share one loop.
        SCOPED_TRACE(c.name);
        const BatchEstimate e = estimateBatch(c.tasks, c.asked, us(c.now));
        EXPECT_EQ(e.known, c.known);
        // When the estimate is not known, its other fields carry no promise and are left
        // unchecked.
        if (!c.known) {
            continue;
        }
        EXPECT_NEAR(e.speed, c.speed, 1e-6);
        // An unknown remaining time must be exactly -1 (tolerance 0); a known one is compared in
        // microseconds with 2 µs of slack for rounding.
        EXPECT_NEAR(double(e.taskRemaining), c.taskRemaining < 0 ? -1 : c.taskRemaining * S,
                    c.taskRemaining < 0 ? 0 : 2);
        EXPECT_NEAR(double(e.batchRemaining), c.batchRemaining < 0 ? -1 : c.batchRemaining * S,
                    c.batchRemaining < 0 ? 0 : 2);
    }
}

// The reported speed is the asked task's own 1.5×, not the summed 3×; only the batch end divides
// by the sum. Task 1 has converted 9 of 30 s, so 21 s are left.
TEST(BatchEstimate, SeveralTasksAtOnceAddTheirRates) {
    // Two tasks side by side at 1.5× each: the batch converts 3 s per second.
    const QList<TaskTrack> tasks{track(30, 0, {{6, 1.5}}), track(30, 0, {{6, 1.5}}), waiting(12)};
    const BatchEstimate e = estimateBatch(tasks, 1, us(6));
    EXPECT_NEAR(e.speed, 1.5, 1e-6);
    EXPECT_NEAR(double(e.taskRemaining), 14 * S, 2);  // 21 s left at 1.5×
    EXPECT_NEAR(double(e.batchRemaining), 18 * S, 2); // (21 + 21 + 12) s at 3×
}

// The same events go both to a BatchMeter and to full TaskTrack histories; the meter must keep
// bounded history yet give the figures that estimateBatch gives from everything.
TEST(BatchEstimate, MeterKeepsOnlyWhatTheWindowNeedsAndGivesTheSameFigures) {
    BatchMeter meter;
    // The meter starts with each task's length in microseconds.
    meter.start({us(20), us(10)});
    QList<TaskTrack> full{waiting(20), waiting(10)};
    // Task 0 at 2× with a pause-free clock, then it finishes and task 1 runs at 1×.
    auto feed = [&](int task, double wall, double converted, double total) {
        TProgressInfo p;
        p.TaskIndex = task;
        p.CurrentTime = us(converted);
        p.TotalTime = us(total);
        meter.progress(p, us(wall));
        full[task].state = TaskState::Running;
        full[task].points << ProgressPoint{us(wall), us(converted)};
    };
    for (int i = 1; i <= 18; ++i) {
        // Task 0 reaches 18 of 20 s at wall 9 s: 2× at half-second points.
        feed(0, i * 0.5, i * 1.0, 20);
    }
    // The meter is told the end time, while the full history needs the closing point added by hand
    // below.
    meter.ended(0, TaskState::Finished, us(9.5));
    full[0].state = TaskState::Finished;
    full[0].points << ProgressPoint{us(9.5), us(20)}; // the tail after the last event
    for (int i = 1; i <= 9; ++i) {
        // Task 1 runs at 1× from wall 10 to 14 s, ending at 4.5 s converted.
        feed(1, 9.5 + i * 0.5, i * 0.5, 10);
    }
    // Half-second points over a five-second window, and one before it.
    EXPECT_LE(meter.tracks()[0].points.size(), 12);
    // At half-second spacing a five-second window holds 10 points; with the one before it that
    // makes 11, within the bound of 12.
    EXPECT_LE(meter.tracks()[1].points.size(), 12);
    for (int task : {0, 1}) {
        const BatchEstimate a = meter.estimate(task);
        // us(14) is the last fed wall time, which is the moment the meter's figures describe.
        const BatchEstimate b = estimateBatch(full, task, us(14));
        EXPECT_TRUE(a.known);
        EXPECT_DOUBLE_EQ(a.speed, b.speed);
        EXPECT_EQ(a.taskRemaining, b.taskRemaining);
        EXPECT_EQ(a.batchRemaining, b.batchRemaining);
    }
    // Task 1 has four seconds of its own history, past the two-second threshold, so its own 1×
    // speed is used rather than the batch's.
    EXPECT_NEAR(meter.estimate(1).speed, 1.0, 1e-6);
    // (20 + 4.5) / 30 is 81.67%, reported as 81: the fraction is cut, not rounded.
    EXPECT_EQ(meter.percent(), 81); // (20 + 4.5) of 30 s
    // A new batch forgets the old one.
    meter.start({0});
    EXPECT_FALSE(meter.estimate(0).known);
    EXPECT_EQ(meter.percent(), 0);
}

// Worked "by length" case: 12 of 20 s converted plus 0 of 10 s gives 12 / 30 = 40%. Worked "ended"
// case: the failed task counts its full 10 s, and the other has 5 of 10 s, so 15 / 20 = 75%.
TEST(BatchEstimate, Percent) {
    const struct {
        const char* name;
        QList<TaskTrack> tasks;
        int percent;
    } cases[] = {
        {"no tasks", {}, 0},
        {"by length", {track(20, 0, {{6, 2.0}}), waiting(10)}, 40},
        {"ended tasks count as done",
         {track(10, 0, {{1, 2.0}}, TaskState::Failed), track(10, 1, {{2.5, 2.0}})},
         75},
        {"an unknown length: by task shares",
         {track(10, 0, {{1, 2.0}}, TaskState::NotStarted), track(0, 1, {{2, 2.0}}), waiting(5)},
         33},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(batchPercent(c.tasks), c.percent) << c.name;
    }
}

// Expected lengths: the duration minus the start (an unset start is 0), capped by the limit; an
// unknown duration (-1) falls back to the limit or else to 0; a start past the end gives 0, never
// a negative length.
TEST(BatchEstimate, LengthToConvert) {
    const struct {
        int64_t duration, start, limit, length;
    } cases[] = {
        {10 * S, kUnsetTime, kUnsetTime, 10 * S},
        {10 * S, 2 * S, kUnsetTime, 8 * S},
        {10 * S, 2 * S, 3 * S, 3 * S},
        {10 * S, 2 * S, 20 * S, 8 * S},
        {-1, kUnsetTime, 3 * S, 3 * S},
        {-1, kUnsetTime, kUnsetTime, 0},
        {10 * S, 12 * S, kUnsetTime, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lengthToConvert(c.duration, c.start, c.limit), c.length)
            << c.duration << " " << c.start << " " << c.limit;
    }
}

// Finished and Failed come straight from their flags; with neither set, Started tells a Stopped
// task from one that NotStarted.
TEST(BatchEstimate, EndStates) {
    auto end = [](bool finished, bool failed, bool started) {
        TTerminateInfo i;
        i.TaskIndex = 0;
        i.Finished = finished;
        i.Failed = failed;
        i.Started = started;
        return endState(i);
    };
    EXPECT_EQ(end(true, false, true), TaskState::Finished);
    EXPECT_EQ(end(false, true, true), TaskState::Failed);
    EXPECT_EQ(end(false, false, true), TaskState::Stopped);
    EXPECT_EQ(end(false, false, false), TaskState::NotStarted);
}

// Remaining times round up to whole seconds, so 1 µs shows 0:00:01 and 59 s + 1 µs shows 0:01:00.
// Negative values show zero, and hours are not wrapped: 36000 s is 10:00:00.
TEST(BatchTexts, TimesAndSpeeds) {
    const struct {
        int64_t micros;
        const char* text;
    } times[] = {{-5, "0:00:00"},        {0, "0:00:00"},        {1, "0:00:01"},
                 {65 * S, "0:01:05"},    {3725 * S, "1:02:05"}, {36000 * S, "10:00:00"},
                 {59 * S + 1, "0:01:00"}};
    for (const auto& c : times) {
        EXPECT_EQ(remainingText(c.micros), QString::fromUtf8(c.text)) << c.micros;
    }
    const struct {
        double speed;
        const char* text;
    } speeds[] = {{2.44, "2.4×"}, {12.3, "12×"}, {0.05, "0.05×"}, {0.8, "0.8×"}, {-1, "0.00×"}};
    for (const auto& c : speeds) {
        EXPECT_EQ(speedText(c.speed), QString::fromUtf8(c.text)) << c.speed;
    }
}

TEST(BatchTexts, FailedFilesSummary) {
    // Only the file's base name is shown, and a single file takes the singular "file could".
    EXPECT_EQ(failedFilesSummary({{"/m/a.mp4", "No audio"}}),
              "1 file could not be converted:\n\na.mp4: No audio");
    QList<QPair<QString, QString>> many;
    for (int i = 1; i <= 12; ++i) {
        many.append({QStringLiteral("/m/f%1.avi").arg(i), QStringLiteral("error %1").arg(i)});
    }
    const QStringList lines = failedFilesSummary(many).split('\n');
    // 13 lines: a header, a blank line, ten listed files (f1 to f10), then "and 2 more" for the
    // rest.
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], "12 files could not be converted:");
    EXPECT_EQ(lines[2], "f1.avi: error 1");
    EXPECT_EQ(lines[11], "f10.avi: error 10");
    EXPECT_EQ(lines[12], "and 2 more");
    // Files converted with losses follow the failed ones, or stand alone.
    EXPECT_EQ(failedFilesSummary({{"/m/a.mp4", "No audio"}}, {{"/m/b.avi", "2.0 s are missing."}}),
              "1 file could not be converted:\n\na.mp4: No audio\n\n"
              "1 file was converted with losses:\n\nb.avi: 2.0 s are missing.");
    // With no failures the losses section stands alone, in the plural "were converted".
    EXPECT_EQ(failedFilesSummary({}, {{"/m/b.avi", "x"}, {"/m/c.mkv", "y"}}),
              "2 files were converted with losses:\n\nb.avi: x\nc.mkv: y");
}

TEST(BatchTexts, CommandLineProgressLine) {
    TProgressInfo p;
    p.TaskIndex = 1;
    p.CurrentTime = 4200000;
    p.TotalTime = 10 * S;
    p.OutputSize = 49500;
    BatchEstimate e;
    // Task index 1 shows as place 2 of 3; 4.2 of 10 s is 42.0%; 49500 bytes show as 49 kB. With an
    // unknown estimate the speed and time parts are left out.
    EXPECT_EQ(batchProgressLine(p, e, 3), "[2/3]   42.0%  size 49 kB");
    e.known = true;
    e.speed = 2.4;
    e.taskRemaining = 12 * S;
    e.batchRemaining = 90 * S;
    // The command line writes a plain "x" after the speed, unlike speedText's "×".
    EXPECT_EQ(batchProgressLine(p, e, 3),
              "[2/3]   42.0%  speed 2.4x  remaining 0:00:12  all files 0:01:30  size 49 kB");
    // With an unknown total the line shows converted seconds instead of a percentage, and the -1
    // remaining times are dropped while the speed stays.
    p.TotalTime = 0;
    e.taskRemaining = -1;
    e.batchRemaining = -1;
    EXPECT_EQ(batchProgressLine(p, e, 3), "[2/3]  4.2 s  speed 2.4x  size 49 kB");
}

} // namespace

TEST(BatchTexts, FailuresInTheUsersWords) {
    // video wants both streams from a source that has both; audioOnlySource lacks the source
    // video; audioProfile wants audio only; silentSource lacks the source audio.
    FailureFacts video;
    video.outputWantsVideo = video.outputWantsAudio = true;
    FailureFacts audioOnlySource = video;
    audioOnlySource.sourceHasVideo = false;
    FailureFacts audioProfile;
    audioProfile.outputWantsAudio = true;
    FailureFacts silentSource = audioProfile;
    silentSource.sourceHasAudio = false;
    // The engine's texts are the words of other kinds on purpose: the words follow the kind.
    const QString misleading = "Error writing '/out/a.mkv': No space left on device "
                               "(Permission denied; header; sample rate; picture size)";
    struct Case {
        TErrorKind kind;
        FailureFacts facts;
        const char* starts; // nullptr: the engine's text unchanged
    };
    const Case cases[] = {
        {TErrorKind::DiskFull, video,
         "The disk is full: there is no room for the output file.\n\n"},
        {TErrorKind::NotWritable, silentSource,
         "The output folder cannot be written; choose another folder.\n\n"},
        {TErrorKind::OutputNotSetUp, audioOnlySource,
         "This profile needs a video stream; the file has only audio.\n\n"},
        {TErrorKind::OutputNotSetUp, silentSource,
         "This profile needs an audio stream; the file has no sound.\n\n"},
        // An output not set up although the file has what the profile writes: no reason to give.
        {TErrorKind::OutputNotSetUp, video, nullptr},
        {TErrorKind::OutputNotSetUp, audioProfile, nullptr},
        {TErrorKind::SampleRateRefused, audioProfile,
         "The encoder cannot take the chosen sample rate; choose another one in Audio "
         "Options.\n\n"},
        {TErrorKind::ChannelsRefused, audioProfile,
         "The encoder cannot take the chosen channels; choose another value in Audio "
         "Options.\n\n"},
        {TErrorKind::FrameSizeRefused, video,
         "The encoder cannot take the chosen frame size; choose another one in Video "
         "Options.\n\n"},
        // A failure of no kind told apart, even when the facts would fit a missing stream.
        {TErrorKind::Other, audioOnlySource, nullptr},
        {TErrorKind::None, silentSource, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // Each user sentence is followed by a blank line and then the unchanged engine text.
        const QString text = failureInUserWords(c.kind, c.facts, misleading);
        if (c.starts == nullptr) {
            EXPECT_EQ(text, misleading);
            continue;
        }
        EXPECT_EQ(text, QString::fromUtf8(c.starts) + misleading); // the engine's words kept
    }
}

TEST(BatchTexts, SeveralFilesAtOnce) {
    // Running files are joined by a middle dot with two spaces on each side; a single file gets no
    // separator.
    EXPECT_EQ(runningFilesText({{"a.mp4", 45}, {"b.avi", 12}}),
              QString::fromUtf8("a.mp4 45%  \u00B7  b.avi 12%"));
    EXPECT_EQ(runningFilesText({{"a.mp4", 100}}), "a.mp4 100%");
    // Several running numbers are joined by commas ahead of one shared total.
    EXPECT_EQ(runningCounterText({1, 2}, 4), "[1, 2/4]");
    EXPECT_EQ(runningCounterText({3}, 3), "[3/3]");
}
