// What the desktop session learns of a batch: the session is asked not to suspend or idle while
// it converts, the launcher entry shows its progress and the files left, and its end brings one
// notification whose default action brings the window forward.
//
// Every request goes over D-Bus asynchronously and nothing waits for an answer: where no service
// answers (a bare X session, a test run without one) the batch runs as it would without it.
// Inhibiting tries the desktop portal first, then the screen saver service, then logind (system
// bus); each held inhibition is released when the batch ends, after a long pause and when this
// object goes. A program that crashes holds nothing: the buses drop a client's inhibitions with
// its connection (logind's with the closed file descriptor).
//
// Threads: lives on the UI thread, like the batch service whose signals drive it.
#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>

class QDBusMessage;
class QDBusPendingCallWatcher;
class QWidget;

namespace quarn {

class BatchService;
enum class TaskState;

// The notification's text at a batch's end: "3 files converted, 1 failed".
QString batchEndText(int converted, int failed);
// Why the session is kept awake: "Converting 3 files".
QString inhibitReasonText(int files);

class DesktopSession : public QObject {
    Q_OBJECT
public:
    // Follows `batch`; `window` is brought forward when the user clicks the notification.
    // `desktopId` names the desktop entry (without ".desktop") the launcher entry belongs to.
    DesktopSession(BatchService& batch, QWidget* window, const QString& desktopId,
                   QObject* parent = nullptr);
    // Releases what is held and clears the launcher entry (without waiting for any answer).
    ~DesktopSession() override;

    // How long a pause may last before the session may sleep again (60 s unless set).
    void setLongPause(int ms);

    // Which service holds the inhibition now; empty while none does.
    QString inhibitor() const;

private:
    enum class Holder { None, Asking, Portal, ScreenSaver, Logind };

    void onStarted();
    void onProgress();
    void onRowEnded(int row, TaskState state);
    void onEnded();
    void onPaused(bool paused);

    void inhibit();
    void release();
    void askPortal(int generation);
    void askScreenSaver(int generation);
    void askLogind(int generation);
    // Calls `message` on `bus` and hands its answer (or error) to `done` on this thread.
    void callAsync(const QDBusMessage& message, bool systemBus,
                   std::function<void(const QDBusMessage&)> done);
    bool current(int generation) const;
    void releasePortal(const QString& handle);
    void releaseScreenSaver(uint cookie);

    void sendLauncher(bool visible);
    void notifyEnd();
    Q_SLOT void onActionInvoked(uint id, const QString& action);

    BatchService& m_batch;
    QPointer<QWidget> m_window;
    QString m_desktopId;
    QTimer m_longPause;

    Holder m_holder = Holder::None;
    int m_generation = 0; // bumped when an inhibition under way is no longer wanted
    QString m_portalHandle;
    uint m_cookie = 0;
    QDBusUnixFileDescriptor m_logindFd;

    int m_files = 0; // tasks of the batch
    int m_ended = 0;
    int m_converted = 0;
    int m_failed = 0;
    bool m_stopped = false;
    int m_shownPercent = -1;
    int m_shownLeft = -1;
    bool m_launcherShown = false;
    uint m_notification = 0;
};

} // namespace quarn
