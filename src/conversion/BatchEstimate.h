// Speed and remaining time of a conversion batch, from the progress its tasks reported.
// The figures are pure functions of plain records (no clock), so they can be checked by
// table; BatchMeter keeps the records as the events arrive and BatchService feeds it with the
// batch's running time. Every task has its own track, so several tasks converting at once fit
// the same arithmetic: the batch's rate is the sum of what all tasks converted per second.
//
// Times are microseconds. "wall" counts the batch's running time from its start (pauses left
// out); "converted" and "length" count source time.
#pragma once

#include "media/MediaEvents.h"

#include <QList>

#include <cstdint>

namespace quarn {

// Moving averages look at the last five seconds; nothing is told before two seconds of
// measurement exist.
inline constexpr int64_t kEstimateWindow = 5'000'000;
inline constexpr int64_t kEstimateWarmUp = 2'000'000;

enum class TaskState {
    Waiting,    // not yet ended, no progress seen
    Running,    // progress seen, not yet ended
    Finished,   // converted; the output has its final name
    Failed,     // ended with an error
    Stopped,    // was converting when the batch was stopped
    NotStarted, // ended without being started (the batch was stopped first)
};

bool isEnded(TaskState state);
// How the encoder's task end reads.
TaskState endState(const TTerminateInfo& info);

struct ProgressPoint {
    int64_t wall = 0;
    int64_t converted = 0;
};

struct TaskTrack {
    int64_t length = 0; // source time to convert; 0 = unknown
    TaskState state = TaskState::Waiting;
    // The task's progress, oldest first. Only the points the moving window needs are kept,
    // with one point at or before the window's start.
    QList<ProgressPoint> points;
};

struct BatchEstimate {
    bool known = false;          // two seconds of measurement exist
    double speed = 0;            // the asked task's speed as a multiple of real time
    int64_t taskRemaining = -1;  // wall time until the asked task ends; -1 unknown
    int64_t batchRemaining = -1; // wall time until the batch ends; -1 unknown
};

// The source time a task converts: the duration from the start offset on, cut to the
// duration limit (kUnsetTime or 0 or less: none); 0 when unknown.
int64_t lengthToConvert(int64_t duration, int64_t startOffset, int64_t durationLimit);

// The figures for task `task` at wall time `now` (not before any recorded point).
// - The batch's rate: source time converted by all tasks over the last window, per second.
// - The task's speed: its own rate over the last window once it has two seconds of points,
//   before that the batch's rate shared among the running tasks.
// - The task's remaining time: what is left of its length at its speed.
// - The batch's remaining time: what is left of the running tasks at their speeds added up,
//   plus the waiting tasks' lengths at the batch's rate; never less than the longest remaining
//   time of a running task (one after another, the last file's time is the batch's). Unknown
//   when any task not ended has an unknown length.
BatchEstimate estimateBatch(const QList<TaskTrack>& tasks, int task, int64_t now);

// The batch's share done, 0..100: converted source time over the total when every length is
// known, else the mean of the tasks' shares. Ended tasks count as done.
int batchPercent(const QList<TaskTrack>& tasks);

// Keeps one track per task of a batch. Not thread-safe; the owner's thread only.
class BatchMeter {
public:
    // A new batch with the planned length of each task (0 = unknown).
    void start(const QList<int64_t>& lengths);
    // A progress event seen at wall time `wall` (never earlier than the last one).
    void progress(const TProgressInfo& info, int64_t wall);
    // The task ended; a finished task counts its whole length as converted.
    void ended(int task, TaskState state, int64_t wall);

    BatchEstimate estimate(int task) const { return estimateBatch(m_tracks, task, m_now); }
    int percent() const { return batchPercent(m_tracks); }
    const QList<TaskTrack>& tracks() const { return m_tracks; }

private:
    void record(TaskTrack& track, int64_t converted, int64_t wall);

    QList<TaskTrack> m_tracks;
    int64_t m_now = 0;
};

} // namespace quarn
