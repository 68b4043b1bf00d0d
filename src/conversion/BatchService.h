// The batch service: the one door from the windows and quarnconvert to the encoder. It plans
// one encoder task per row (probe, output naming, BuildOptions, hook switch), starts the batch,
// pauses, resumes and stops it, and tells what happens to each row. A task writes under a
// temporary name; when it finishes the file is moved to its final name, when it is stopped or
// fails the temporary file is removed, so an interrupted conversion never leaves a file that
// looks finished and no existing file is overwritten.
//
// Threads: lives on the UI thread; every function is called there and every signal is emitted
// there. The encoder's workers read only the planned tasks' copies (options and edits), made
// when the batch started, never a window's rows.
#pragma once

#include "catalogue/ProfileStore.h"
#include "conversion/BatchEstimate.h"
#include "conversion/BuildOptions.h"
#include "core/IniFile.h"
#include "effects/JobEdits.h"
#include "media/MediaEvents.h"
#include "media/Options.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quarn {

class Engine;
class TFFmpegVCL;
class TemporaryOutput;
struct TlvFilesRecord;

struct PlannedTask {
    int row = -1;
    TInputOptions input;
    TOutputOptions output; // FileName: the final name; the task writes under a temporary one
    bool hook = false;
    JobEdits edits;     // what the hook draws, a copy of the row's when the task was planned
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
// length to convert is unknown. A task that measures its loudness first counts that pass as
// the first MeasureShare percent and the conversion as the rest, so the figure never goes back.
int progressPercent(const TProgressInfo& info);

// How many tasks of a batch convert at once. `setting`: 1, 2, ... or 0 for automatic, which
// runs one task per processor core when every output is audio only (an audio encoder keeps one
// core busy) and one per two cores otherwise (video encoders already use several threads).
// Never more than the batch's tasks, never fewer than 1.
int simultaneousTaskCount(int setting, int cores, const QList<PlannedTask>& tasks);

class BatchService : public QObject {
    Q_OBJECT
public:
    using Warn = std::function<void(const QString&)>;

    // Makes its encoder with `engine`; `settings` gives the output folder and naming rules.
    BatchService(Engine& engine, IniFile settings, QObject* parent = nullptr);
    // Stops the batch and waits for it; removes the temporary files of tasks that never ended.
    ~BatchService() override;

    // The per-row set-up for `row` with its job record (whose ZoomMode takes the profile's
    // zoom) and the profile. Names already given in this batch are in `taken`. Throws
    // std::runtime_error when the source cannot be opened, BuildOptionsError for an unusable
    // profile value.
    PlannedTask plan(int row, TlvFilesRecord& job, const ConversionProfile& profile,
                     QSet<QString>& taken, const SizeQuestion& ask, const Warn& warn);

    // A planned task the encoder would not take (its source went away after planning).
    struct Refusal {
        int row = -1;
        QString reason;
    };
    // Starts the tasks, `simultaneous` at a time (see simultaneousTaskCount), in order. A task
    // whose source the encoder refuses is left out and returned with the reason; the others
    // start. Nothing starts (and no batch end follows) when every task was refused.
    QList<Refusal> start(const QList<PlannedTask>& tasks, int simultaneous = 1);
    // Suspends or resumes the running tasks; the batch's clock stands still meanwhile, so a
    // pause does not lower the measured speed.
    void pause();
    void resume();
    // No further task starts and the running ones stop; their ends and the batch end follow as
    // signals. With `wait`, returns once the batch end has been emitted, serving the UI
    // thread's events meanwhile.
    void stop(bool wait = false);
    // A batch is converting (from start until its batch end).
    bool running() const;
    bool paused() const;

    // How the workers run: their priority and how often they tell their progress (ms).
    void setPriority(TThreadPriority priority);
    TThreadPriority priority() const;
    void setProgressInterval(int ms);
    // Whether rows send pictures of their output (rowPreview); off by default.
    void setPreviews(bool on);

    // The rows of the last start, in the order their tasks were given to the encoder.
    QList<int> rows() const;
    // The tasks of the last start, as planned.
    const QList<PlannedTask>& lastPlan() const { return m_plan; }
    // A row's place in the batch, from 1; 0 for a row not in it.
    int placeOf(int row) const;
    // The row a single display follows while several convert at once: the first row of the
    // batch that has not ended yet; -1 when every row has ended.
    int followedRow() const;
    // The rows converting now (progress seen, no end yet), in batch order.
    QList<int> runningRows() const;
    // How many rows of the last start have ended (finished, stopped or failed).
    int endedCount() const;
    // The rows meant for the last start that failed before converting: their plan threw for
    // the file (since the start before) or the encoder refused them. They are not among rows().
    int setupFailures() const { return m_setupFailures; }

    // Speed and remaining time as of the row's latest progress event or end, and the batch's
    // share done; the figures of the last batch until the next start.
    BatchEstimate estimate(int row) const;
    int batchPercent() const { return m_meter.percent(); }

signals:
    // Emitted after the batch's figures took the event in.
    void rowProgress(int row, int percent, quarn::TProgressInfo info);
    // The latest output picture of a row while it converts (a copy).
    void rowPreview(int row, QImage picture);
    // A row's task ended; a finished one carries the output file's final name, and in
    // `errorText` what was lost when part of a damaged source could not be converted (empty
    // when nothing was). `state` tells a row stopped while converting from one the stop ended
    // before its turn.
    void rowEnded(int row, quarn::TaskState state, QString errorText, QString outputFile);
    // Just before the rowEnded of a finished row whose output differs from its source to be
    // playable, nothing lost ("A gap of 3598 s in the time stamps was closed.").
    void rowChanged(int row, QString changeText);
    void batchEnded();
    // A batch began converting (start() gave the encoder at least one task).
    void batchStarted();
    // pause() or resume() changed whether the running batch stands still.
    void pausedChanged(bool paused);

private:
    void onProgress(const TProgressInfo& info);
    void onTerminate(const TTerminateInfo& info);
    int taskOf(int row) const;
    int64_t runningTime() const; // microseconds of the batch, pauses left out
    void setClockPaused(bool paused);
    PlannedTask planRow(int row, TlvFilesRecord& job, const ConversionProfile& profile,
                        QSet<QString>& taken, const SizeQuestion& ask, const Warn& warn);

    std::unique_ptr<TFFmpegVCL> m_encoder;
    IniFile m_settings;
    // By task index: the plan (and so the row) and the file each task writes until it ends;
    // the meter keeps each task's state.
    QList<PlannedTask> m_plan;
    std::vector<std::unique_ptr<TemporaryOutput>> m_outputs;
    BatchMeter m_meter;
    QElapsedTimer m_clock;
    int64_t m_pausedTotal = 0;
    int64_t m_pausedSince = -1;
    int m_failedPlans = 0;
    int m_setupFailures = 0;
};

} // namespace quarn
