/*
 * Wraps one EncoderEngine task in a blocking call: run() adds the task, attaches its output and
 * optional frame hook, starts it, then spins a local event loop until the engine reports that
 * every task has ended, passing progress to onProgress on the way. A 10 ms timer turns the atomic
 * flag set by requestStop() into StopAll on the loop's own thread. progressLine turns one progress
 * event, whose times are microseconds, into a status text.
 */
#include "media/SingleConversion.h"

#include "media/EncoderEngine.h"
#include "media/FFmpegException.h"

#include <QEventLoop>
#include <QTimer>

namespace quarn {

SingleConversion::SingleConversion() : m_vcl(std::make_unique<EncoderEngine>()) {}

SingleConversion::~SingleConversion() = default;

TTerminateInfo SingleConversion::run(const TInputOptions& in, const TOutputOptions& out) {
    TTerminateInfo result;
    result.TaskIndex = 0;
    const int task = m_vcl->AddTask(in);
    // A negative index means the engine refused the input; clearing the task list leaves the
    // engine ready for another run.
    if (task < 0) {
        result.Failed = true;
        result.ErrorText = m_vcl->LastAddTaskError();
        m_vcl->ClearTasks();
        return result;
    }
    m_vcl->SetOutputFile(task, out);
    m_vcl->setOnCustomHook(out.CustomHook ? hook : TCustomHookEvent());

    QEventLoop loop;
    auto progressConn =
        QObject::connect(m_vcl.get(), &TFFmpegVCL::OnProgress, [this](const TProgressInfo& p) {
            if (onProgress) {
                onProgress(p);
            }
        });
    // The task's own end only records the result; the loop stops on the end with index -1.
    auto endConn =
        QObject::connect(m_vcl.get(), &TFFmpegVCL::OnTerminate, [&](const TTerminateInfo& info) {
            if (info.TaskIndex == task) {
                result = info;
            } else if (info.TaskIndex == -1) {
                loop.quit();
            }
        });
    // A stop asked for from a signal handler only sets a flag; this timer acts on it (often,
    // so the flag does not add to the stop's time).
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, [this] {
        if (m_stopRequested.load()) {
            m_vcl->StopAll(false);
        }
    });
    stopWatch.start(10);
    m_vcl->StartTask(1);
    loop.exec();
    // The lambdas hold references to loop, result and task on this stack, so they must be cut
    // before run() returns; clearing the hook and the tasks leaves encoder() with nothing of this
    // conversion.
    QObject::disconnect(progressConn);
    QObject::disconnect(endConn);
    m_vcl->setOnCustomHook({});
    m_vcl->ClearTasks();
    return result;
}

void SingleConversion::requestStop() {
    m_stopRequested.store(true);
}

TCustomHookEvent identityHook() {
    return [](TFFmpegVCL*, THookInfo*) {};
}

QString progressLine(const TProgressInfo& info, double elapsedSeconds) {
    auto clock = [](int64_t seconds) {
        seconds = std::max<int64_t>(0, seconds);
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    };
    // Example: CurrentTime 30 000 000 and TotalTime 60 000 000 after 10 s give done 30, speed
    // 3.00x, " 50.0%" and 30 s left at 3x, "remaining 00:00:10"; with no time elapsed the speed is
    // 0 and no remaining part is added.
    const double done = double(info.CurrentTime) / 1e6;
    const double speed = elapsedSeconds > 0 ? done / elapsedSeconds : 0.0;
    QString line;
    if (info.TotalTime > 0) {
        const double percent = 100.0 * double(info.CurrentTime) / double(info.TotalTime);
        line = QStringLiteral("%1%").arg(std::min(percent, 100.0), 5, 'f', 1);
    } else {
        line = QStringLiteral("%1 s").arg(done, 0, 'f', 1);
    }
    if (info.MeasuringLoudness) {
        // The pass before the conversion: how far it read, nothing written yet.
        return QStringLiteral("measuring loudness ") + line;
    }
    line += QStringLiteral("  speed %1x").arg(speed, 0, 'f', 2);
    if (info.TotalTime > 0 && speed > 0) {
        const double left = (double(info.TotalTime - info.CurrentTime) / 1e6) / speed;
        line += QStringLiteral("  remaining %1").arg(clock(int64_t(left + 0.5)));
    }
    line += QStringLiteral("  size %1 kB").arg(info.OutputSize / 1000);
    return line;
}

} // namespace quarn
