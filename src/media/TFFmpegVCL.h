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

#include <QLoggingCategory>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcMedia)

namespace quarn {

class CodecReaper;

class TFFmpegVCL : public QObject {
    Q_OBJECT

public:
    explicit TFFmpegVCL(QObject* parent = nullptr);
    // Stops every task and waits for the workers without serving events, then for the codecs
    // of stopped tasks to be freed; pending events are dropped.
    ~TFFmpegVCL() override;

    // Opens the input and creates a task; returns its index (0, 1, ... in order of adding) or
    // -1 when the input cannot be opened. Throws FFmpegException "Cannot AddTask while
    // working." during a batch.
    int AddTask(const QString& fileName, const TInputOptions& options);
    int AddTask(const TInputOptions& options) { return AddTask(options.FileName, options); }
    // Why the last AddTask that returned -1 could not open its input.
    QString LastAddTaskError() const { return m_lastAddTaskError; }

    // Applies the output options to the task. False when they are rejected: the reason is
    // TaskError(task), and the task then fails with that text when its turn comes. Throws
    // FFmpegException "Cannot SetOutputFile while working." during a batch, and for a task
    // index that does not exist.
    bool SetOutputFile(int task, const QString& fileName, const TOutputOptions& options);
    bool SetOutputFile(int task, const TOutputOptions& options) {
        return SetOutputFile(task, options.FileName, options);
    }
    QString TaskError(int task) const;

    // Drop one task (later tasks move down by one) or all. Throw "Cannot RemoveTask while
    // working." / "Cannot ClearTasks while working." during a batch.
    void RemoveTask(int task);
    void ClearTasks();

    // Runs the tasks in index order, at most count at a time; returns at once. Throws
    // "Cannot StartTask while working." during a batch.
    void StartTask(int count);

    // Suspend or resume the running tasks' workers.
    void PauseAll();
    void ResumeAll();
    // No further task starts; running tasks stop cleanly (their outputs are closed: finished as
    // far as they go, or left as they stand with DiscardStoppedOutput) and report Finished
    // false; tasks not yet started end at once, not finished. A stopped task's codecs are freed
    // off its path (see CodecReaper), so its end does not wait for their threads.
    // With wait, returns only after the batch end has been reported, serving the UI thread's
    // events meanwhile (so it cannot block against them, also while paused). Without wait,
    // returns at once; the task ends and the batch end follow as events.
    void StopAll(bool wait);

    int TaskCount() const { return int(m_tasks.size()); }
    // The probe of a task's input (there is one input per task, index 0); null for a bad index.
    TAVProbe* TaskProbe(int task, int input = 0);
    // The encoder's own probe, for the caller's use.
    TAVProbe& Probe() { return m_probe; }

    bool IsWorking() const { return m_working; }
    bool IsPaused() const;

    TThreadPriority ThreadPriority() const { return m_priority; }
    void setThreadPriority(TThreadPriority p) { m_priority = p; }
    void setProgressInterval(int ms) { m_progressInterval = std::max(100, ms); }
    void setPreviewBitmap(bool on) { m_previewBitmap = on; }

    // On when the caller throws a stopped task's output away (the window, quarnconvert without
    // --keep-partial): a stop then ends the task without draining its encoders or finishing
    // the file. Off (the default): a stopped output is finished as far as it goes. Read when a
    // task starts.
    void setDiscardStoppedOutput(bool on) { m_discardStopped = on; }

    // The frame hook handler; set or cleared only while no batch runs.
    void setOnCustomHook(TCustomHookEvent handler);

signals:
    void OnProgress(quarn::TProgressInfo info);
    void OnTerminate(quarn::TTerminateInfo info);
    void OnPreviewBitmap(quarn::TPreviewInfo info);
    void OnLog(QString line);

private:
    struct Task; // one input, its probe and what SetOutputFile made of its output options

    // An event on its way from a worker to the UI thread.
    struct PendingEvent {
        enum Kind { Progress, Preview, Terminate, Log, BatchEnd } kind = Log;
        TProgressInfo progress;
        TPreviewInfo preview;
        TTerminateInfo end;
        QString text;
    };
    static constexpr int kPumpIntervalMs = 10;

    void post(PendingEvent&& event); // any thread
    void deliverEvents();            // UI thread
    void refuseWhileWorking(const char* operation) const;
    void workerMain();
    TTerminateInfo runTask(int index);
    bool waitWhilePausedOrStopped();
    void postLog(const QString& line);
    void batchEnded();
    void joinWorkers();

    TAVProbe m_probe;
    std::vector<std::unique_ptr<Task>> m_tasks;
    bool m_working = false; // UI thread: from StartTask until the batch end is emitted
    QString m_lastAddTaskError;

    // Shared with the workers.
    mutable std::mutex m_mutex;
    std::condition_variable m_resume;
    bool m_paused = false;
    bool m_stop = false;
    size_t m_next = 0;
    int m_activeWorkers = 0;
    std::vector<std::thread> m_workers;
    std::deque<PendingEvent> m_events;
    uint64_t m_frontSerial = 0; // serial number of m_events.front(); one per event posted
    // Serial number of the latest progress (kind Progress) and preview (kind Preview) event of
    // each task; an entry below m_frontSerial has been delivered.
    std::map<std::pair<int, int>, uint64_t> m_latestSerial;
    QTimer m_pump; // UI thread: delivers m_events while a batch runs

    std::mutex m_hookMutex;
    TCustomHookEvent m_onCustomHook;

    // Settings read by the workers when a task starts.
    std::atomic<TThreadPriority> m_priority = TThreadPriority::Normal;
    std::atomic<int> m_progressInterval = 500;
    std::atomic<bool> m_previewBitmap = false;
    std::atomic<bool> m_discardStopped = false;

    // Frees stopped tasks' codecs; drained by the destructor once the workers have ended.
    std::unique_ptr<CodecReaper> m_reaper;
};

} // namespace quarn
