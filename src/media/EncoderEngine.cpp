/*
 * Runs a batch of conversion tasks on worker threads and reports back on the owner's thread. Tasks
 * are added and given an output plan while idle; StartTask starts workers that each take the next
 * task index under m_mutex, run it through TranscodeTask and post its end. Worker events wait in
 * one queue that the pump timer, or StopAll's wait, delivers as signals on the owner thread, with
 * progress and preview coalesced per task. The last worker out posts the batch end, which joins
 * the workers and emits OnTerminate with task index -1.
 */
#include "media/EncoderEngine.h"

#include "media/CodecReaper.h"
#include "media/FFmpegException.h"
#include "media/OutputSetup.h"
#include "media/TranscodeTask.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

// Info lines from postLog are hidden by default; only warnings and above pass unless logging rules
// enable the category.
Q_LOGGING_CATEGORY(lcMedia, "quarn.media", QtWarningMsg)

namespace quarn {

namespace {

// Sets the calling worker thread's priority: Idle switches it to SCHED_IDLE, Lower and Lowest give
// nice 5 and 10, anything else nice 0.
void applyPriority(TThreadPriority p) {
    const pid_t tid = pid_t(syscall(SYS_gettid));
    if (p == TThreadPriority::Idle) {
        sched_param param{};
        sched_setscheduler(0, SCHED_IDLE, &param); // affects the calling thread only
        return;
    }
    const int nice = p == TThreadPriority::Lower ? 5 : p == TThreadPriority::Lowest ? 10 : 0;
    setpriority(PRIO_PROCESS, id_t(tid), nice);
}

// Registers the three info types once per process, however many engines are made, so queued signal
// connections can carry them.
void registerTypesOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<quarn::TProgressInfo>();
        qRegisterMetaType<quarn::TTerminateInfo>();
        qRegisterMetaType<quarn::TPreviewInfo>();
    });
}

} // namespace

// One conversion: its input options, the probe opened at AddTask, and the output plan
// SetOutputFile resolved, or the reason it could not.
struct EncoderEngine::Task {
    TInputOptions input;
    std::unique_ptr<ProbeEngine> probe;
    std::optional<OutputPlan> plan;
    QString error; // why SetOutputFile refused the options
    TErrorKind errorKind = TErrorKind::None;
};

EncoderEngine::EncoderEngine(QObject* parent)
    : TFFmpegVCL(parent), m_reaper(std::make_unique<CodecReaper>()) {
    registerTypesOnce();
    m_pump.setInterval(kPumpIntervalMs);
    connect(&m_pump, &QTimer::timeout, this, &EncoderEngine::deliverEvents);
}

// Stops the pump so no delivery runs during teardown, wakes paused workers with the stop flag,
// joins them, and only then drains the reaper, once no worker can hand it anything.
EncoderEngine::~EncoderEngine() {
    m_pump.stop();
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_paused = false;
    }
    m_resume.notify_all();
    joinWorkers();
    m_reaper->drain();
}

void EncoderEngine::refuseWhileWorking(const char* operation) const {
    if (m_working) {
        throw FFmpegException(QStringLiteral("Cannot %1 while working.").arg(operation));
    }
}

// The file is probed at once; on failure nothing is added, the reason is kept and logged, and -1
// returned. Otherwise the index is the task's position, which RemoveTask shifts for later tasks.
int EncoderEngine::AddTask(const QString& fileName, const TInputOptions& options) {
    refuseWhileWorking("AddTask");
    auto task = std::make_unique<Task>();
    task->input = options;
    task->input.FileName = fileName;
    task->probe = std::make_unique<ProbeEngine>();
    if (!task->probe->LoadFile(fileName, options.ForcedFormat)) {
        m_lastAddTaskError = task->probe->LastError();
        postLog(m_lastAddTaskError);
        return -1;
    }
    m_tasks.push_back(std::move(task));
    return int(m_tasks.size()) - 1;
}

bool EncoderEngine::SetOutputFile(int task, const QString& fileName,
                                  const TOutputOptions& options) {
    refuseWhileWorking("SetOutputFile");
    if (task < 0 || task >= TaskCount()) {
        throw FFmpegException(QStringLiteral("Task index %1 out of range").arg(task));
    }
    Task& t = *m_tasks[size_t(task)];
    TOutputOptions out = options;
    out.FileName = fileName;
    // Plan and error are dropped first, so a refused call leaves the task without a plan and
    // runTask reports this call's reason and kind.
    t.plan.reset();
    t.error.clear();
    t.errorKind = TErrorKind::None;
    try {
        t.plan.emplace(resolveOutput(out, t.input, t.probe->context()));
        return true;
    } catch (const FFmpegException& e) {
        t.error = e.text();
        t.errorKind = e.kind();
        postLog(QStringLiteral("Task %1: %2").arg(task).arg(t.error));
        return false;
    }
}

QString EncoderEngine::TaskError(int task) const {
    if (task < 0 || task >= TaskCount()) {
        return {};
    }
    return m_tasks[size_t(task)]->error;
}

void EncoderEngine::RemoveTask(int task) {
    refuseWhileWorking("RemoveTask");
    if (task >= 0 && task < TaskCount()) {
        m_tasks.erase(m_tasks.begin() + task);
    }
}

void EncoderEngine::ClearTasks() {
    refuseWhileWorking("ClearTasks");
    m_tasks.clear();
}

TAVProbe* EncoderEngine::TaskProbe(int task, int input) {
    if (task < 0 || task >= TaskCount() || input != 0) {
        return nullptr;
    }
    return m_tasks[size_t(task)]->probe.get();
}

bool EncoderEngine::IsPaused() const {
    std::lock_guard lock(m_mutex);
    return m_paused;
}

// The mutex is held for the whole of each hook call, so replacing the handler waits for a call in
// progress and hook calls from several workers run one at a time.
void EncoderEngine::setOnCustomHook(TCustomHookEvent handler) {
    std::lock_guard lock(m_hookMutex);
    m_onCustomHook = std::move(handler);
}

// Workers number min(count, tasks) but at least one, so a batch with no tasks still ends with the
// batch-end event; extra tasks go to whichever worker is free next.
void EncoderEngine::StartTask(int count) {
    refuseWhileWorking("StartTask");
    if (count <= 0) {
        return;
    }
    joinWorkers();
    m_working = true;
    const int workers = std::max(1, std::min<int>(count, TaskCount()));
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
        m_paused = false;
        m_next = 0;
        m_activeWorkers = workers;
    }
    m_pump.start();
    for (int i = 0; i < workers; ++i) {
        m_workers.emplace_back([this] { workerMain(); });
    }
}

// Takes effect when a running task next asks whether to stop: it then blocks in
// waitWhilePausedOrStopped until ResumeAll or a stop.
void EncoderEngine::PauseAll() {
    std::lock_guard lock(m_mutex);
    if (m_activeWorkers > 0) {
        m_paused = true;
    }
}

void EncoderEngine::ResumeAll() {
    {
        std::lock_guard lock(m_mutex);
        m_paused = false;
    }
    m_resume.notify_all();
}

// A stop also clears the pause, so workers blocked in waitWhilePausedOrStopped wake and see it.
void EncoderEngine::StopAll(bool wait) {
    {
        std::lock_guard lock(m_mutex);
        if (m_activeWorkers > 0) {
            m_stop = true;
        }
        m_paused = false;
    }
    m_resume.notify_all();
    if (!wait) {
        return;
    }
    // The workers queue their task ends and the batch end for this thread; deliver them, and
    // serve everything else queued here, until the batch end has been delivered. The workers
    // never wait for this thread, so this always comes to an end.
    // Events queued here are served at least once, also when the ends had all arrived before
    // the first look: a caller can count on a wait having served its thread.
    while (m_working) {
        deliverEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!m_working) {
            break;
        }
        // A plain nap rather than a timed wait on a condition variable: StopAll is rare, and
        // ThreadSanitizer cannot follow libstdc++'s timed waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Serves as a task's stop check: blocks while paused and not stopped, and returns true when the
// task must stop.
bool EncoderEngine::waitWhilePausedOrStopped() {
    std::unique_lock lock(m_mutex);
    m_resume.wait(lock, [this] { return !m_paused || m_stop; });
    return m_stop;
}

// On the owner thread the line is emitted at once; from a worker it is queued and emitted, in
// order with other events, when delivered.
void EncoderEngine::postLog(const QString& line) {
    qCInfo(lcMedia).noquote() << line;
    if (QThread::currentThread() == thread()) {
        emit OnLog(line);
        return;
    }
    PendingEvent e;
    e.kind = PendingEvent::Log;
    e.text = line;
    post(std::move(e));
}

// Keeps at most one undelivered Progress and one undelivered Preview event per task. A serial
// counts positions from the first event ever queued: with m_frontSerial 10 and three queued, a new
// event gets 13. If the last serial for the same task and kind is still queued, the new event
// overwrites it at index serial − m_frontSerial and keeps that place; otherwise it is appended.
void EncoderEngine::post(PendingEvent&& event) {
    std::lock_guard lock(m_mutex);
    const uint64_t serial = m_frontSerial + m_events.size();
    if (event.kind == PendingEvent::Progress || event.kind == PendingEvent::Preview) {
        const int task = event.kind == PendingEvent::Progress ? event.progress.TaskIndex
                                                              : event.preview.TaskIndex;
        const auto [latest, added] = m_latestSerial.try_emplace({task, event.kind}, serial);
        if (!added && latest->second >= m_frontSerial) {
            m_events[size_t(latest->second - m_frontSerial)] = std::move(event);
            return;
        }
        latest->second = serial;
    }
    m_events.push_back(std::move(event));
}

// Takes one event at a time under the lock and emits it after releasing it, so slots may call
// engine methods that lock m_mutex; advancing m_frontSerial keeps serials matching queue
// positions.
void EncoderEngine::deliverEvents() {
    for (;;) {
        PendingEvent e;
        {
            std::lock_guard lock(m_mutex);
            if (m_events.empty()) {
                return;
            }
            e = std::move(m_events.front());
            m_events.pop_front();
            ++m_frontSerial;
        }
        switch (e.kind) {
        case PendingEvent::Progress:
            emit OnProgress(e.progress);
            break;
        case PendingEvent::Preview:
            emit OnPreviewBitmap(e.preview);
            break;
        case PendingEvent::Terminate:
            emit OnTerminate(e.end);
            break;
        case PendingEvent::Log:
            emit OnLog(e.text);
            break;
        case PendingEvent::BatchEnd:
            batchEnded();
            break;
        }
    }
}

// Every task index is taken exactly once, also after a stop: a task taken then is not run but
// still gets a Terminate event, without Started set. The last worker out posts the batch end; all
// others posted their task ends before leaving, so it comes after them.
void EncoderEngine::workerMain() {
    applyPriority(m_priority);
    for (;;) {
        int index;
        bool stopped;
        {
            std::lock_guard lock(m_mutex);
            if (m_next >= m_tasks.size()) {
                break;
            }
            index = int(m_next++);
            stopped = m_stop;
        }
        TTerminateInfo info;
        info.TaskIndex = index;
        if (!stopped) {
            info = runTask(index);
            info.Started = true;
        }
        PendingEvent e;
        e.kind = PendingEvent::Terminate;
        e.end = info;
        post(std::move(e));
    }
    bool last;
    {
        std::lock_guard lock(m_mutex);
        last = --m_activeWorkers == 0;
    }
    if (last) {
        PendingEvent e;
        e.kind = PendingEvent::BatchEnd;
        post(std::move(e));
    }
}

// Reports Failed with text and kind for a missing plan, a refused output or an exception; Finished
// when the conversion ran through; neither when it was stopped.
TTerminateInfo EncoderEngine::runTask(int index) {
    // The task table does not change while the batch runs (every mutator refuses), so the
    // worker may read its task without the lock.
    const Task& task = *m_tasks[size_t(index)];
    TTerminateInfo info;
    info.TaskIndex = index;
    if (!task.plan) {
        info.Failed = true;
        info.ErrorText = task.error.isEmpty()
                             ? QStringLiteral("No output file was set for task %1").arg(index)
                             : task.error;
        info.Kind = task.error.isEmpty() ? TErrorKind::Other : task.errorKind;
        postLog(QStringLiteral("Task %1 failed: %2").arg(index).arg(info.ErrorText));
        return info;
    }

    // The opener gets the task index and may refuse with its own text and kind; the kind defaults
    // to Other.
    if (m_outputOpener) {
        QString error;
        TErrorKind kind = TErrorKind::Other;
        if (!m_outputOpener(index, &error, &kind)) {
            info.Failed = true;
            info.ErrorText = error;
            info.Kind = kind;
            postLog(QStringLiteral("Task %1 failed: %2").arg(index).arg(info.ErrorText));
            return info;
        }
    }

    TaskCallbacks cb;
    cb.shouldStop = [this] { return waitWhilePausedOrStopped(); };
    cb.progressIntervalMs = m_progressInterval;
    cb.progress = [this](const TProgressInfo& p) {
        PendingEvent e;
        e.kind = PendingEvent::Progress;
        e.progress = p;
        post(std::move(e));
    };
    if (m_previewBitmap) {
        cb.previewIntervalMs = 100;
        cb.preview = [this](const TPreviewInfo& p) {
            PendingEvent e;
            e.kind = PendingEvent::Preview;
            e.preview = p;
            post(std::move(e));
        };
    }
    {
        // The hook is installed only if a handler exists at task start; each call locks and checks
        // again, so a handler cleared mid-task is skipped.
        std::lock_guard lock(m_hookMutex);
        if (m_onCustomHook) {
            cb.hook = [this](THookInfo& hookInfo) {
                std::lock_guard hookLock(m_hookMutex);
                if (m_onCustomHook) {
                    m_onCustomHook(this, &hookInfo);
                }
            };
        }
    }
    cb.log = [this](const QString& line) { postLog(line); };
    cb.finishStoppedOutput = !m_discardStopped;
    cb.reaper = m_reaper.get();

    try {
        // Two passes: the first one's statistics, in a folder of the task's own, guide the
        // second to the bit rate over the whole length. The progress counts both.
        QTemporaryDir statsDir;
        const OutputPlan* plan = &*task.plan;
        OutputPlan secondPass;
        if (plan->passes == 2) {
            if (!statsDir.isValid()) {
                throw FFmpegException(QStringLiteral("Cannot make a folder for the first pass: ") +
                                      statsDir.errorString());
            }
            const QString stats = statsDir.filePath(QStringLiteral("pass.log"));
            TaskCallbacks firstCb = cb;
            firstCb.preview = nullptr;
            // The first pass fills the first half of the progress: at 40 s of a 100 s source it
            // reports 20 s, and size 0.
            firstCb.progress = [progress = cb.progress](TProgressInfo p) {
                p.CurrentTime /= 2;
                p.OutputSize = 0;
                progress(p);
            };
            // The task keeps a reference to its plan: the plan outlives it.
            const OutputPlan firstPass = passPlan(*plan, 1, stats);
            TranscodeTask first(index, task.input, firstPass, std::move(firstCb));
            if (!first.run()) {
                return info; // stopped
            }
            // The second pass fills the other half: at 40 s of 100 s it reports 50 + 20 = 70 s.
            cb.progress = [progress = cb.progress](TProgressInfo p) {
                p.CurrentTime = p.TotalTime / 2 + p.CurrentTime / 2;
                progress(p);
            };
            secondPass = passPlan(*plan, 2, stats);
            plan = &secondPass;
        }
        TranscodeTask transcode(index, task.input, *plan, std::move(cb));
        info.Finished = transcode.run();
        if (info.Finished) {
            const TaskLosses lost = transcode.losses();
            info.LossText = lost.reason;
            info.MissingTime = lost.missingTime;
            info.ChangeText = lost.changes;
            if (!lost.reason.isEmpty()) {
                postLog(QStringLiteral("Task %1 converted with losses: %2")
                            .arg(index)
                            .arg(lost.reason));
            }
        }
    } catch (const FFmpegException& e) {
        info.Failed = true;
        info.ErrorText = e.text();
        info.Kind = e.kind();
        postLog(QStringLiteral("Task %1 failed: %2").arg(index).arg(info.ErrorText));
    } catch (const std::exception& e) {
        info.Failed = true;
        info.ErrorText = QString::fromUtf8(e.what());
        info.Kind = TErrorKind::Other;
        postLog(QStringLiteral("Task %1 failed: %2").arg(index).arg(info.ErrorText));
    }
    return info;
}

// Runs on the owner thread when the batch end is delivered; its worker posted it as its last step,
// so the join only waits for threads to return.
void EncoderEngine::batchEnded() {
    joinWorkers();
    m_pump.stop();
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
        m_paused = false;
    }
    m_working = false;
    TTerminateInfo info;
    info.TaskIndex = -1;
    emit OnTerminate(info);
}

void EncoderEngine::joinWorkers() {
    for (std::thread& t : m_workers) {
        if (t.joinable()) {
            t.join();
        }
    }
    m_workers.clear();
}

} // namespace quarn
