/*
 * Turns each task's progress reports into speeds, remaining times and a share done. BatchMeter
 * keeps one TaskTrack per task and the latest wall time, and trims each track to the moving window
 * as points arrive. estimateBatch and batchPercent then read those tracks with no clock of their
 * own. Rates come from convertedAt, which interpolates linearly between points, so a window edge
 * falling between two reports still gets a figure. A remaining time is -1 when no rate exists and
 * 0 when nothing is left.
 */
#include "conversion/BatchEstimate.h"

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

// Source time the track had converted at wall time t, read between its points: nothing
// before its first point, its last figure after its last point.
double convertedAt(const TaskTrack& track, int64_t t) {
    const QList<ProgressPoint>& p = track.points;
    if (p.isEmpty() || t < p.first().wall) {
        return 0;
    }
    if (t >= p.last().wall) {
        return double(p.last().converted);
    }
    // Here t lies in [first.wall, last.wall), so upper_bound finds a point strictly later than t
    // that is neither the first point nor the end. That makes b.wall > a.wall, so there is no
    // division by zero. Example: with points (0, 0) and (1000000, 2000000), t = 250000 gives
    // 500000.
    const auto next = std::upper_bound(
        p.begin(), p.end(), t, [](int64_t v, const ProgressPoint& q) { return v < q.wall; });
    const ProgressPoint& b = *next;
    const ProgressPoint& a = *(next - 1);
    const double f = double(t - a.wall) / double(b.wall - a.wall);
    return double(a.converted) + f * double(b.converted - a.converted);
}

int64_t lastConverted(const TaskTrack& track) {
    return track.points.isEmpty() ? 0 : track.points.last().converted;
}

// Source time per wall time of every task together over the window that ends at `now`.
double batchRate(const QList<TaskTrack>& tasks, int64_t now) {
    // Early in a batch the window starts at 0, so the rate averages over all time elapsed; at now
    // = 3 s, for example, it covers those 3 s. At now = 0 the rate is 0 instead of a division by
    // zero.
    const int64_t from = std::max<int64_t>(0, now - kEstimateWindow);
    if (now <= from) {
        return 0;
    }
    double converted = 0;
    for (const TaskTrack& t : tasks) {
        // Each task adds the source time it converted inside the window, ended tasks included up
        // to their last point.
        converted += convertedAt(t, now) - convertedAt(t, from);
    }
    return converted / double(now - from);
}

// The task's own rate over the window ending at its last point; 0 until its points span the
// warm-up time.
double ownRate(const TaskTrack& track) {
    const QList<ProgressPoint>& p = track.points;
    // Needs at least two points that span the warm-up, at least 2 s apart.
    if (p.size() < 2 || p.last().wall - p.first().wall < kEstimateWarmUp) {
        return 0;
    }
    const int64_t to = p.last().wall;
    // Clamped to the first point because convertedAt reads 0 before it, which would inflate the
    // rate.
    const int64_t from = std::max(p.first().wall, to - kEstimateWindow);
    return (double(p.last().converted) - convertedAt(track, from)) / double(to - from);
}

// Example: 10000000 µs left at rate 2.0 gives 5000000 µs; a rate of 0 gives -1.
int64_t remainingAt(int64_t left, double rate) {
    if (left <= 0) {
        return 0;
    }
    return rate > 0 ? int64_t(std::llround(double(left) / rate)) : -1;
}

} // namespace

bool isEnded(TaskState state) {
    return state != TaskState::Waiting && state != TaskState::Running;
}

// Finished outranks Failed. With neither flag set, a started task counts as Stopped and any other
// as NotStarted.
TaskState endState(const TTerminateInfo& info) {
    if (info.Finished) {
        return TaskState::Finished;
    }
    if (info.Failed) {
        return TaskState::Failed;
    }
    return info.Started ? TaskState::Stopped : TaskState::NotStarted;
}

// Example: a 60 s duration with a 10 s offset and a 20 s limit gives 20 s; without a limit it
// gives 50 s. An unknown duration with a 20 s limit gives 20 s. A negative offset counts as 0.
int64_t lengthToConvert(int64_t duration, int64_t startOffset, int64_t durationLimit) {
    int64_t total = 0;
    if (duration > 0) {
        total = std::max<int64_t>(0, duration - std::max<int64_t>(0, startOffset));
    }
    if (durationLimit > 0 && (total == 0 || durationLimit < total)) {
        total = durationLimit;
    }
    return total;
}

BatchEstimate estimateBatch(const QList<TaskTrack>& tasks, int task, int64_t now) {
    BatchEstimate e;
    // Before the warm-up, or for a bad index, known stays false and every figure keeps its
    // default.
    if (now < kEstimateWarmUp || task < 0 || task >= tasks.size()) {
        return e;
    }
    e.known = true;
    const double rate = batchRate(tasks, now);
    const int running = int(std::count_if(tasks.begin(), tasks.end(), [](const TaskTrack& t) {
        return t.state == TaskState::Running;
    }));
    auto speedOf = [&](const TaskTrack& t) {
        const double own = ownRate(t);
        // Without its own rate a task takes an equal share of the batch rate; max(1, running)
        // avoids dividing by zero when nothing runs.
        return own > 0 ? own : rate / std::max(1, running);
    };
    auto remainingOf = [&](const TaskTrack& t) -> int64_t {
        if (isEnded(t.state)) {
            return 0;
        }
        return t.length > 0 ? remainingAt(t.length - lastConverted(t), speedOf(t)) : -1;
    };

    const TaskTrack& asked = tasks[task];
    e.speed = speedOf(asked);
    e.taskRemaining = remainingOf(asked);

    // Running tasks finish at their own speeds; waiting ones at the batch's rate.
    double runningLeft = 0;
    double runningSpeed = 0;
    int64_t waitingLeft = 0;
    int64_t longestRunning = 0;
    for (const TaskTrack& t : tasks) {
        if (isEnded(t.state)) {
            continue;
        }
        // Leaves batchRemaining at -1, while known, speed and taskRemaining are already set.
        if (t.length <= 0) {
            return e; // a task of unknown length: the batch's end cannot be told
        }
        const int64_t left = std::max<int64_t>(0, t.length - lastConverted(t));
        if (t.state == TaskState::Running) {
            runningLeft += double(left);
            runningSpeed += speedOf(t);
            // A running task without a speed gives -1 here, which max ignores.
            longestRunning = std::max(longestRunning, remainingOf(t));
        } else {
            waitingLeft += left;
        }
    }
    // Work left without any rate to finish it makes the batch's end unknown.
    if ((runningLeft > 0 && runningSpeed <= 0) || (waitingLeft > 0 && rate <= 0)) {
        return e;
    }
    double batch = 0;
    if (runningLeft > 0) {
        batch += runningLeft / runningSpeed;
    }
    if (waitingLeft > 0) {
        batch += double(waitingLeft) / rate;
    }
    // Example: two running tasks with 10 s left each at 1x give 20 / 2 = 10 s. Adding 30 s waiting
    // at a batch rate of 2 gives 15 s more, 25 s in all.
    e.batchRemaining = std::max(int64_t(std::llround(batch)), longestRunning);
    return e;
}

int batchPercent(const QList<TaskTrack>& tasks) {
    if (tasks.isEmpty()) {
        return 0;
    }
    const bool allKnown =
        std::all_of(tasks.begin(), tasks.end(), [](const TaskTrack& t) { return t.length > 0; });
    double share = 0;
    if (allKnown) {
        double done = 0;
        double total = 0;
        for (const TaskTrack& t : tasks) {
            total += double(t.length);
            done +=
                isEnded(t.state) ? double(t.length) : double(std::min(lastConverted(t), t.length));
        }
        share = done / total;
    } else {
        // Unknown-length tasks that have not ended add 0. Example: one ended, one half done and
        // one unknown give (1 + 0.5 + 0) / 3, which is 50.
        for (const TaskTrack& t : tasks) {
            if (isEnded(t.state)) {
                share += 1;
            } else if (t.length > 0) {
                share += std::min(1.0, double(lastConverted(t)) / double(t.length));
            }
        }
        share /= double(tasks.size());
    }
    // The cast truncates, so 99.9 % shows as 99.
    return std::clamp(int(share * 100), 0, 100);
}

void BatchMeter::start(const QList<int64_t>& lengths) {
    m_tracks.clear();
    m_now = 0;
    for (int64_t length : lengths) {
        TaskTrack t;
        // A negative planned length becomes 0, meaning unknown.
        t.length = std::max<int64_t>(0, length);
        m_tracks << t;
    }
}

void BatchMeter::record(TaskTrack& track, int64_t converted, int64_t wall) {
    // m_now never goes back: a report stamped earlier is recorded at m_now, which keeps points in
    // order for upper_bound.
    m_now = std::max(m_now, wall);
    track.points << ProgressPoint{m_now, converted};
    // Keep one point at or before the window's start, for reading between points.
    const int64_t from = m_now - kEstimateWindow;
    // With a 5 s window at m_now = 12 s, from is 7 s, so points at 6 s and 8 s keep the 6 s point
    // and drop older ones.
    while (track.points.size() >= 2 && track.points[1].wall <= from) {
        track.points.removeFirst();
    }
}

void BatchMeter::progress(const TProgressInfo& info, int64_t wall) {
    if (info.TaskIndex < 0 || info.TaskIndex >= m_tracks.size()) {
        return;
    }
    TaskTrack& t = m_tracks[info.TaskIndex];
    // Late progress events cannot turn an ended task back into a running one.
    if (isEnded(t.state)) {
        return;
    }
    t.state = TaskState::Running;
    // A reported total replaces the planned length; 0 keeps the plan.
    if (info.TotalTime > 0) {
        t.length = info.TotalTime;
    }
    record(t, std::max<int64_t>(0, info.CurrentTime), wall);
}

void BatchMeter::ended(int task, TaskState state, int64_t wall) {
    if (task < 0 || task >= m_tracks.size()) {
        return;
    }
    TaskTrack& t = m_tracks[task];
    t.state = state;
    // A finished task of known length gets a final point at its full length, so window rates
    // include its last stretch. Other ends only advance the clock.
    if (state == TaskState::Finished && t.length > 0) {
        record(t, t.length, wall);
    } else {
        m_now = std::max(m_now, wall);
    }
}

} // namespace quarn
