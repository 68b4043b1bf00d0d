// The encoder component: a list of conversion tasks (one input file, one output file each)
// run on worker threads, at most N at a time, in index order.
//
// Threads:
// - The object lives on the UI thread; every public function is called there (the hook
//   handler excepted, see below).
// - Each running task converts on a worker thread of its own (std::thread). Workers never
//   wait for the UI thread.
// - Workers hand their events to the UI thread through a queue of values that a timer on the
//   UI thread (every 10 ms while a batch runs) and StopAll(true) empty; no worker ever calls
//   into Qt's cross-thread machinery or waits for the UI thread. A task's progress or preview
//   event replaces the task's older one of the same kind that is still waiting in the queue
//   (keeping its place), so a busy UI thread finds at most one of each per task, the newest,
//   instead of a pile of full-size pictures. Task ends, log lines and the batch end are all
//   delivered, in order.
// - OnProgress and OnPreviewBitmap are emitted on the UI thread, carrying copies.
// - OnTerminate is always emitted on the UI thread: once per task when it ends (finished,
//   stopped or failed), in the order the tasks end, then once with TaskIndex -1 after the last
//   task of the batch. By the time the -1 event is emitted the encoder is no longer working,
//   so a handler may call ClearTasks or StartTask.
// - OnLog is emitted on the UI thread with the diagnostic log's lines (also written to the
//   logging category "quarn.media").
// - OnCustomHook is a plain handler (setOnCustomHook), called directly on the worker thread
//   for every decoded video frame of a task whose CustomHook switch is on, one call at a time
//   per encoder, with the encoder's hook lock held. It must not wait for the UI thread.
#pragma once

#include "media/MediaEvents.h"
#include "media/Options.h"
#include "media/TAVProbe.h"

#include <QObject>
#include <QString>

#include <functional>

namespace quarn {

// The encoder as the windows see it; the engine implements it (EncoderEngine). Obtained from
// the engine (media/Engine.h): Engine::createEncoder.
class TFFmpegVCL : public QObject {
    Q_OBJECT

public:
    // Stops every task and waits for the workers without serving events, then for the codecs
    // of stopped tasks to be freed; pending events are dropped.
    ~TFFmpegVCL() override;

    // Opens the input and creates a task; returns its index (0, 1, ... in order of adding) or
    // -1 when the input cannot be opened. Throws FFmpegException "Cannot AddTask while
    // working." during a batch.
    virtual int AddTask(const QString& fileName, const TInputOptions& options) = 0;
    int AddTask(const TInputOptions& options) { return AddTask(options.FileName, options); }
    // Why the last AddTask that returned -1 could not open its input.
    virtual QString LastAddTaskError() const = 0;

    // Applies the output options to the task. False when they are rejected: the reason is
    // TaskError(task), and the task then fails with that text when its turn comes. Throws
    // FFmpegException "Cannot SetOutputFile while working." during a batch, and for a task
    // index that does not exist.
    virtual bool SetOutputFile(int task, const QString& fileName,
                               const TOutputOptions& options) = 0;
    bool SetOutputFile(int task, const TOutputOptions& options) {
        return SetOutputFile(task, options.FileName, options);
    }
    virtual QString TaskError(int task) const = 0;

    // Drop one task (later tasks move down by one) or all. Throw "Cannot RemoveTask while
    // working." / "Cannot ClearTasks while working." during a batch.
    virtual void RemoveTask(int task) = 0;
    virtual void ClearTasks() = 0;

    // Runs the tasks in index order, at most count at a time; returns at once. Throws
    // "Cannot StartTask while working." during a batch.
    virtual void StartTask(int count) = 0;

    // Suspend or resume the running tasks' workers.
    virtual void PauseAll() = 0;
    virtual void ResumeAll() = 0;
    // No further task starts; running tasks stop cleanly (their outputs are closed: finished as
    // far as they go, or left as they stand with DiscardStoppedOutput) and report Finished
    // false; tasks not yet started end at once, not finished. A stopped task's codecs are freed
    // off its path, so its end does not wait for their threads.
    // With wait, returns only after the batch end has been reported, serving the UI thread's
    // events meanwhile (so it cannot block against them, also while paused). Without wait,
    // returns at once; the task ends and the batch end follow as events.
    virtual void StopAll(bool wait) = 0;

    virtual int TaskCount() const = 0;
    // The probe of a task's input (there is one input per task, index 0); null for a bad index.
    virtual TAVProbe* TaskProbe(int task, int input = 0) = 0;
    // The encoder's own probe, for the caller's use.
    virtual TAVProbe& Probe() = 0;

    virtual bool IsWorking() const = 0;
    virtual bool IsPaused() const = 0;

    virtual TThreadPriority ThreadPriority() const = 0;
    virtual void setThreadPriority(TThreadPriority p) = 0;
    virtual void setProgressInterval(int ms) = 0; // at least 100
    virtual void setPreviewBitmap(bool on) = 0;

    // On when the caller throws a stopped task's output away (the window, quarnconvert without
    // --keep-partial): a stop then ends the task without draining its encoders or finishing
    // the file. Off (the default): a stopped output is finished as far as it goes. Read when a
    // task starts.
    virtual void setDiscardStoppedOutput(bool on) = 0;

    // Called on a task's own thread as the task begins, before its output is opened: the
    // caller creates the file the task writes then, not when the batch starts. False fails the
    // task with `error` and `kind`. Set or cleared only while no batch runs.
    using TOutputOpener = std::function<bool(int task, QString* error, TErrorKind* kind)>;
    virtual void setOutputOpener(TOutputOpener opener) = 0;

    // The frame hook handler; set or cleared only while no batch runs.
    virtual void setOnCustomHook(TCustomHookEvent handler) = 0;

signals:
    void OnProgress(quarn::TProgressInfo info);
    void OnTerminate(quarn::TTerminateInfo info);
    void OnPreviewBitmap(quarn::TPreviewInfo info);
    void OnLog(QString line);

protected:
    explicit TFFmpegVCL(QObject* parent = nullptr);
};

} // namespace quarn
