// The engine's encoder (TFFmpegVCL's implementation): the task list, the workers that run the
// tasks and the events' way to the UI thread. The threads and their rules are described in
// media/TFFmpegVCL.h. Internal to the engine.
#pragma once

#include "media/ProbeEngine.h"
#include "media/TFFmpegVCL.h"

#include <QLoggingCategory>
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

class EncoderEngine final : public TFFmpegVCL {
public:
    explicit EncoderEngine(QObject* parent = nullptr);
    ~EncoderEngine() override;

    using TFFmpegVCL::AddTask;
    using TFFmpegVCL::SetOutputFile;
    int AddTask(const QString& fileName, const TInputOptions& options) override;
    QString LastAddTaskError() const override { return m_lastAddTaskError; }
    bool SetOutputFile(int task, const QString& fileName, const TOutputOptions& options) override;
    QString TaskError(int task) const override;
    void RemoveTask(int task) override;
    void ClearTasks() override;
    void StartTask(int count) override;
    void PauseAll() override;
    void ResumeAll() override;
    // Stopped tasks' codecs are freed by the CodecReaper.
    void StopAll(bool wait) override;
    int TaskCount() const override { return int(m_tasks.size()); }
    TAVProbe* TaskProbe(int task, int input = 0) override;
    TAVProbe& Probe() override { return m_probe; }
    bool IsWorking() const override { return m_working; }
    bool IsPaused() const override;
    TThreadPriority ThreadPriority() const override { return m_priority; }
    void setThreadPriority(TThreadPriority p) override { m_priority = p; }
    void setProgressInterval(int ms) override { m_progressInterval = std::max(100, ms); }
    void setPreviewBitmap(bool on) override { m_previewBitmap = on; }
    void setDiscardStoppedOutput(bool on) override { m_discardStopped = on; }
    void setOutputOpener(TOutputOpener opener) override { m_outputOpener = std::move(opener); }
    void setOnCustomHook(TCustomHookEvent handler) override;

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

    ProbeEngine m_probe;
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
    TOutputOpener m_outputOpener; // read by the workers, set only between batches

    // Settings read by the workers when a task starts.
    std::atomic<TThreadPriority> m_priority = TThreadPriority::Normal;
    std::atomic<int> m_progressInterval = 500;
    std::atomic<bool> m_previewBitmap = false;
    std::atomic<bool> m_discardStopped = false;

    // Frees stopped tasks' codecs; drained by the destructor once the workers have ended.
    std::unique_ptr<CodecReaper> m_reaper;
};

} // namespace quarn
