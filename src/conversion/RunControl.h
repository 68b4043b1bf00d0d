// The conversion run control without windows: plans one encoder task per checked row (probe,
// output naming, BuildOptions, hook switch), adds them, starts the batch and follows its
// events. A task writes under a temporary name; when it finishes the file is moved to its
// final name, when it is stopped or fails the temporary file is removed, so an interrupted
// conversion never leaves a file that looks finished and no existing file is overwritten.
// Used by the main window's Start and by quarnconvert, so both take one code path.
// Lives on the UI thread; its signals are emitted there.
#pragma once

#include "conversion/BatchEstimate.h"
#include "conversion/BuildOptions.h"
#include "media/MediaEvents.h"
#include "media/Options.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quarn {

class TFFmpegVCL;
class TemporaryOutput;
struct TlvFilesRecord;

struct PlannedTask {
    int row = -1;
    TInputOptions input;
    TOutputOptions output; // FileName: the final name; the task writes under a temporary one
    bool hook = false;
    int64_t length = 0; // source time to convert, microseconds; 0 = unknown
    bool sourceHasVideo = true;
    bool sourceHasAudio = true;
    // What the output will hold, stream by stream (TAVProbe::TrackMapping).
    QStringList mapping;
};

// The option sets of a planned task as one JSON object: "input" and "output" hold the fields
// under the names of the option sets, unset fields left out; "mapping" what the output will
// hold, stream by stream.
QJsonObject plannedTaskJson(const PlannedTask& task);

// "p%" of a progress event: CurrentTime × 100 div TotalTime, kept within 0..100; 0 when the
// length to convert is unknown.
int progressPercent(const TProgressInfo& info);

// How many tasks of a batch convert at once. `setting`: 1, 2, ... or 0 for automatic, which
// runs one task per processor core when every output is audio only (an audio encoder keeps one
// core busy) and one per two cores otherwise (video encoders already use several threads).
// Never more than the batch's tasks, never fewer than 1.
int simultaneousTaskCount(int setting, int cores, const QList<PlannedTask>& tasks);

class RunControl : public QObject {
    Q_OBJECT
public:
    using Warn = std::function<void(const QString&)>;

    RunControl(TFFmpegVCL& encoder, QString settingsFile, QString catalogueFile,
               QObject* parent = nullptr);
    // Removes the temporary files of tasks that never ended.
    ~RunControl() override;

    // Start's per-row set-up for `row` with its job record (whose ZoomMode takes the profile's
    // zoom). Names already given in this batch are in `taken`. Throws std::runtime_error when
    // the source cannot be opened, BuildOptionsError for an unusable profile value.
    PlannedTask planTask(int row, TlvFilesRecord& job, QSet<QString>& taken,
                         const SizeQuestion& ask, const Warn& warn);

    // A planned task the encoder would not take (its source went away after planning).
    struct Refusal {
        int row = -1;
        QString reason;
    };
    // Adds the tasks (TaskItems maps task index → row) and starts them, `simultaneous` at a
    // time (see simultaneousTaskCount), in order. A task whose source the encoder refuses is
    // left out and returned with the reason; the others start. Nothing starts (and no batch
    // end follows) when every task was refused.
    QList<Refusal> start(const QList<PlannedTask>& tasks, int simultaneous = 1);

    // The task a single display follows while several convert at once: the lowest task index
    // (so the lowest row) that has not ended yet; -1 when every task has ended. Tasks start in
    // index order, so this one has started whenever any task has.
    int followedTask() const;
    // How many tasks of the last start have ended (finished, stopped or failed).
    int endedTasks() const { return m_endedCount; }
    // The tasks converting now (progress seen, no end yet), in index order.
    QList<int> runningTasks() const;

    // Entry j: the list row of encoder task j.
    QList<int> TaskItems;
    // Final output names by task index (the name really used once the task finished).
    QList<QString> OutputNames;
    // The tasks of the last start, as planned.
    QList<PlannedTask> LastPlan;

    // Speed and remaining time as of the latest progress event or task end, and the batch's
    // share done; the figures of the last batch until the next start.
    BatchEstimate estimate(int task) const { return m_meter.estimate(task); }
    int batchPercent() const { return m_meter.percent(); }
    // The batch's clock stands still while the conversion is paused, so a pause does not
    // lower the measured speed.
    void setPaused(bool paused);

signals:
    // Emitted after the batch's figures took the event in.
    void rowProgress(int row, int percent, quarn::TProgressInfo info);
    // A task ended; finished tasks carry the output file's final name, and in `errorText` what
    // was lost when part of a damaged source could not be converted (empty when nothing was).
    // `state` tells a task stopped while converting from one the stop ended before its turn.
    void taskEnded(int task, int row, bool finished, bool failed, QString errorText,
                   QString outputFile, quarn::TaskState state);
    void batchEnded();

private:
    void onProgress(const TProgressInfo& info);
    void onTerminate(const TTerminateInfo& info);
    int64_t runningTime() const; // microseconds of the batch, pauses left out

    TFFmpegVCL& m_encoder;
    QString m_settingsFile;
    QString m_catalogueFile;
    // By task index: the file each task writes until it ends.
    std::vector<std::unique_ptr<TemporaryOutput>> m_outputs;
    BatchMeter m_meter;
    QElapsedTimer m_clock;
    int64_t m_pausedTotal = 0;
    int64_t m_pausedSince = -1;
    QList<bool> m_ended; // by task index
    int m_endedCount = 0;
};

} // namespace quarn
