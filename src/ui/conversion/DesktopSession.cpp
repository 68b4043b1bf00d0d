/*
 * Turns the batch service's signals into effects on the desktop session over D-Bus. onStarted
 * resets the counters, asks for an inhibition and shows the launcher entry; row ends and progress
 * refresh the entry; onEnded releases it, hides the entry and sends a notification unless a row
 * was stopped. Inhibiting walks a chain from the portal to the screen saver service to logind.
 * Each answer arrives in a callback that checks a generation number, so an answer that comes after
 * release() is undone rather than kept. m_holder is the shared state: None, Asking while a call is
 * out, or the service that holds the inhibition.
 */
#include "ui/conversion/DesktopSession.h"

#include "conversion/BatchEstimate.h"
#include "conversion/BatchService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QWidget>

namespace quarn {

namespace {

// An answer that does not come within this time counts as none (the next service is tried).
constexpr int CallTimeoutMs = 5000;
constexpr int DefaultLongPauseMs = 60 * 1000;

// The portal's inhibit flags: suspend (4) and idle (8).
constexpr uint InhibitSuspendAndIdle = 4 | 8;

// Builds the launcher entry's object path from the desktop id. Every character that is not an
// ASCII letter or digit becomes '_', since D-Bus path elements allow only those and '_'. For
// example, "my.app-2" gives ".../launcherentry/my_app_2".
QString launcherPath(const QString& desktopId) {
    QString path = QStringLiteral("/com/canonical/unity/launcherentry/");
    for (QChar c : desktopId) {
        path += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QChar(u'_');
    }
    return path;
}

} // namespace

// %n picks the translated plural form. With failures, the failed phrase wraps the converted phrase
// through %1, so (3, 1) gives "3 files converted, 1 failed"; a failed count of 0 leaves only the
// first phrase.
QString batchEndText(int converted, int failed) {
    QString text = QCoreApplication::translate("quarn::DesktopSession", "%n file(s) converted",
                                               nullptr, converted);
    if (failed > 0) {
        text =
            QCoreApplication::translate("quarn::DesktopSession", "%1, %n failed", nullptr, failed)
                .arg(text);
    }
    return text;
}

QString inhibitReasonText(int files) {
    return QCoreApplication::translate("quarn::DesktopSession", "Converting %n file(s)", nullptr,
                                       files);
}

// ActionInvoked is subscribed with an empty service name, so it is heard from any sender, and only
// when the session bus is connected. The string-based SLOT form is needed because
// QDBusConnection::connect takes a slot signature.
DesktopSession::DesktopSession(BatchService& batch, QWidget* window, const QString& desktopId,
                               QObject* parent)
    : QObject(parent), m_batch(batch), m_window(window), m_desktopId(desktopId) {
    // Single-shot: one timeout per pause releases the inhibition; onPaused starts the timer again
    // on the next pause.
    m_longPause.setSingleShot(true);
    m_longPause.setInterval(DefaultLongPauseMs);
    connect(&m_longPause, &QTimer::timeout, this, &DesktopSession::release);
    connect(&batch, &BatchService::batchStarted, this, &DesktopSession::onStarted);
    connect(&batch, &BatchService::rowProgress, this, &DesktopSession::onProgress);
    connect(&batch, &BatchService::rowEnded, this,
            [this](int row, TaskState state) { onRowEnded(row, state); });
    connect(&batch, &BatchService::batchEnded, this, &DesktopSession::onEnded);
    connect(&batch, &BatchService::pausedChanged, this, &DesktopSession::onPaused);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(QString(), QStringLiteral("/org/freedesktop/Notifications"),
                    QStringLiteral("org.freedesktop.Notifications"),
                    QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    }
}

// release() only sends release calls and waits for none of them. A held logind descriptor closes
// here with its member.
DesktopSession::~DesktopSession() {
    release();
    if (m_launcherShown) {
        sendLauncher(false);
    }
}

void DesktopSession::setLongPause(int ms) {
    m_longPause.setInterval(ms);
}

// Both None and Asking fall to the default and give an empty name: nothing is held yet while a
// request is still out.
QString DesktopSession::inhibitor() const {
    switch (m_holder) {
    case Holder::Portal:
        return QStringLiteral("org.freedesktop.portal.Desktop");
    case Holder::ScreenSaver:
        return QStringLiteral("org.freedesktop.ScreenSaver");
    case Holder::Logind:
        return QStringLiteral("org.freedesktop.login1");
    default:
        return {};
    }
}

// m_files is set before inhibit() so the reason text counts this batch. m_failed starts at the
// service's setup failures, so files that could not be set up count as failed in the end text.
void DesktopSession::onStarted() {
    m_files = int(m_batch.rows().size());
    m_ended = 0;
    m_converted = 0;
    m_failed = m_batch.setupFailures();
    m_stopped = false;
    m_shownPercent = -1;
    m_shownLeft = -1;
    inhibit();
    sendLauncher(true);
}

// Sends only when the percent or the number of files left has changed, not on every progress tick.
// The shown values of -1 never match a real value, so the first check after a reset always sends.
void DesktopSession::onProgress() {
    if (m_batch.batchPercent() != m_shownPercent || m_files - m_ended != m_shownLeft) {
        sendLauncher(true);
    }
}

// Every ended row counts toward m_ended. Any state other than Finished or Failed marks the batch
// as stopped, and that suppresses the end notification.
void DesktopSession::onRowEnded(int, TaskState state) {
    ++m_ended;
    switch (state) {
    case TaskState::Finished:
        ++m_converted;
        break;
    case TaskState::Failed:
        ++m_failed;
        break;
    default:
        m_stopped = true;
        break;
    }
    onProgress();
}

// The timer is stopped first so a pause timeout cannot fire after the batch has ended.
void DesktopSession::onEnded() {
    m_longPause.stop();
    release();
    if (m_launcherShown) {
        sendLauncher(false);
    }
    // A batch the user stopped needs no telling: they were there.
    if (!m_stopped) {
        notifyEnd();
    }
}

// A pause does not release at once; only the long-pause timeout does. On resume, inhibit() does
// nothing while the inhibition is still held or asked for, so it asks again only if the timer has
// already released it.
void DesktopSession::onPaused(bool paused) {
    if (paused) {
        m_longPause.start();
        return;
    }
    m_longPause.stop();
    if (m_batch.running()) {
        inhibit();
    }
}

// --- Keeping the session awake ----------------------------------------------------------------

void DesktopSession::inhibit() {
    // A second call while an inhibition is held or being asked for does nothing.
    if (m_holder != Holder::None) {
        return;
    }
    // Asking is set before the call so that current() accepts its answer. Bumping the generation
    // makes answers to any earlier request stale.
    m_holder = Holder::Asking;
    askPortal(++m_generation);
}

// An answer counts only if it belongs to the latest request and nothing has released or settled
// the inhibition since.
bool DesktopSession::current(int generation) const {
    return generation == m_generation && m_holder == Holder::Asking;
}

void DesktopSession::release() {
    switch (m_holder) {
    case Holder::None:
        return;
    case Holder::Asking:
        // The answer still to come releases what it got (see current()).
        ++m_generation;
        break;
    case Holder::Portal:
        releasePortal(m_portalHandle);
        m_portalHandle.clear();
        break;
    case Holder::ScreenSaver:
        releaseScreenSaver(m_cookie);
        m_cookie = 0;
        break;
    case Holder::Logind:
        m_logindFd = QDBusUnixFileDescriptor(); // closing our copy ends the inhibition
        break;
    }
    m_holder = Holder::None;
}

// With no bus connection, done receives an error reply built on the spot. Callers therefore handle
// it like any failed answer and move on to the next service.
void DesktopSession::callAsync(const QDBusMessage& message, bool systemBus,
                               std::function<void(const QDBusMessage&)> done) {
    QDBusConnection bus = systemBus ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(message.createErrorReply(QDBusError::Disconnected, QStringLiteral("no bus")));
        return;
    }
    // The watcher is parented to this object, so if the session goes before the answer arrives,
    // the watcher and its callback go with it. A missing answer ends as an error after
    // CallTimeoutMs.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->reply());
    });
}

void DesktopSession::askPortal(int generation) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    call << QString() << InhibitSuspendAndIdle
         << QVariantMap{{QStringLiteral("reason"), inhibitReasonText(m_files)}};
    callAsync(call, false, [this, generation](const QDBusMessage& reply) {
        // An error, a timeout or an empty answer passes the request to the next service, but only
        // while the request is current; a stale failure is dropped.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            if (current(generation)) {
                askScreenSaver(generation);
            }
            return;
        }
        // The answer is the request's object path. A stale one is closed at once so that nothing
        // stays held after release().
        const QString handle = reply.arguments().first().value<QDBusObjectPath>().path();
        if (!current(generation)) {
            releasePortal(handle);
            return;
        }
        m_holder = Holder::Portal;
        m_portalHandle = handle;
    });
}

// Closing the Request object ends the portal inhibition. An empty handle means nothing to close.
// The message is sent without waiting for a reply.
void DesktopSession::releasePortal(const QString& handle) {
    if (handle.isEmpty()) {
        return;
    }
    QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), handle,
        QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close")));
}

void DesktopSession::askScreenSaver(int generation) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
    // The arguments are the application name and the reason. The answer is a cookie, which
    // UnInhibit needs later.
    call << QGuiApplication::applicationDisplayName() << inhibitReasonText(m_files);
    callAsync(call, false, [this, generation](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            if (current(generation)) {
                askLogind(generation);
            }
            return;
        }
        const uint cookie = reply.arguments().first().toUInt();
        if (!current(generation)) {
            releaseScreenSaver(cookie);
            return;
        }
        m_holder = Holder::ScreenSaver;
        m_cookie = cookie;
    });
}

void DesktopSession::releaseScreenSaver(uint cookie) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"));
    call << cookie;
    QDBusConnection::sessionBus().send(call);
}

void DesktopSession::askLogind(int generation) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // logind takes what to inhibit ("sleep:idle"), who and why, and the mode "block". This call
    // goes over the system bus, not the session bus.
    call << QStringLiteral("sleep:idle") << QGuiApplication::applicationDisplayName()
         << inhibitReasonText(m_files) << QStringLiteral("block");
    callAsync(call, true, [this, generation](const QDBusMessage& reply) {
        // When the last service fails, the holder goes back to None, so a later inhibit() (after a
        // resume, say) tries the whole chain again.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            if (current(generation)) {
                m_holder = Holder::None; // nobody to ask: the batch runs all the same
            }
            return;
        }
        // A descriptor no longer wanted closes as it goes out of scope here.
        const auto fd = reply.arguments().first().value<QDBusUnixFileDescriptor>();
        if (current(generation) && fd.isValid()) {
            m_holder = Holder::Logind;
            m_logindFd = fd;
        }
    });
}

// --- Launcher entry and notification ----------------------------------------------------------

void DesktopSession::sendLauncher(bool visible) {
    // A hidden entry is sent with zeros. The progress value is a fraction: 40 percent is sent as
    // 0.4. With 5 files and 2 ended, the count is 3, and the count is shown only while files are
    // left.
    const int percent = visible ? m_batch.batchPercent() : 0;
    const int left = visible ? m_files - m_ended : 0;
    QDBusMessage update = QDBusMessage::createSignal(
        launcherPath(m_desktopId), QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"));
    update << QStringLiteral("application://%1.desktop").arg(m_desktopId)
           << QVariantMap{{QStringLiteral("progress"), percent / 100.0},
                          {QStringLiteral("progress-visible"), visible},
                          {QStringLiteral("count"), qint64(left)},
                          {QStringLiteral("count-visible"), visible && left > 0}};
    QDBusConnection::sessionBus().send(update);
    // Records what was shown so that onProgress can skip identical updates; a hidden entry records
    // -1.
    m_launcherShown = visible;
    m_shownPercent = visible ? percent : -1;
    m_shownLeft = visible ? left : -1;
}

void DesktopSession::notifyEnd() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The Notify arguments are: the application name, a replaces-id of 0 (a new notification), the
    // desktop id as the icon, the summary, an empty body, the action pairs "default" with "Show",
    // the desktop-entry hint, and -1 for the server's default expiry.
    call << QGuiApplication::applicationDisplayName() << uint(0) << m_desktopId
         << batchEndText(m_converted, m_failed) << QString()
         << QStringList{QStringLiteral("default"), tr("Show")}
         << QVariantMap{{QStringLiteral("desktop-entry"), m_desktopId}} << int(-1);
    // Cleared before the call, so a click on an earlier notification is ignored until the new id
    // arrives.
    m_notification = 0;
    callAsync(call, false, [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            m_notification = reply.arguments().first().toUInt();
        }
    });
}

// Acts only on the default action of this object's latest notification. An id of 0 means no
// notification, and a window that has gone leaves m_window null.
void DesktopSession::onActionInvoked(uint id, const QString& action) {
    if (id == 0 || id != m_notification || action != QLatin1String("default") || !m_window) {
        return;
    }
    // The minimized flag is cleared first so that show, raise and activate bring back a minimized
    // window.
    if (m_window->isMinimized()) {
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace quarn
