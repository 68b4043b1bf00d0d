#include "ui/app/SingleInstance.h"

#include "conversion/BatchService.h"
#include "core/BuildConfig.h"
#include "ui/app/WinMain.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>

namespace quarn {

Q_LOGGING_CATEGORY(lcInstance, "quarn.app.instance", QtWarningMsg)

namespace {

constexpr int ConnectTimeoutMs = 1000;
constexpr int WriteTimeoutMs = 5000;
// Two starts at the same moment: the second waits this long for the first to listen.
constexpr int LockTimeoutMs = 5000;
constexpr int BusyRetryMs = 250;

} // namespace

QString instanceSocketName() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        return {};
    }
    // One running program per display: a window on another display (a second session of
    // the same user) is out of the user's sight.
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY", qEnvironmentVariable("DISPLAY"));
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QString());
    QString name = QString::fromLatin1(build::ExecutableName);
    if (!display.isEmpty()) {
        name += QLatin1Char('-') + display;
    }
    return QDir(runtime).filePath(name + QStringLiteral(".socket"));
}

QStringList commandLineFiles(const QStringList& arguments) {
    QStringList files;
    for (const QString& a : arguments) {
        if (!a.isEmpty()) {
            files << QFileInfo(a).absoluteFilePath();
        }
    }
    return files;
}

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), m_name(name) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isListening() const {
    return m_server && m_server->isListening();
}

bool SingleInstance::handOverOrListen(const QStringList& files) {
    if (m_name.isEmpty()) {
        return false;
    }
    // Held from the first connection attempt until listening, so of two starts at the same
    // moment one listens and the other finds it.
    QLockFile lock(m_name + QStringLiteral(".lock"));
    if (!lock.tryLock(LockTimeoutMs)) {
        qCWarning(lcInstance) << "cannot lock" << lock.error() << m_name;
    }
    if (handOver(files)) {
        return true;
    }
    // Nobody answers: whatever lies at the name is left over from a program that ended.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        qCWarning(lcInstance) << "cannot listen at" << m_name << m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serve);
    return false;
}

bool SingleInstance::handOver(const QStringList& files) {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(ConnectTimeoutMs)) {
        return false;
    }
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << files;
    socket.write(block);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(WriteTimeoutMs)) {
    }
    if (socket.bytesToWrite() > 0) {
        qCWarning(lcInstance) << "the running program did not take the files";
        return false;
    }
    // The running program reads what it was sent even after this end has closed.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(ConnectTimeoutMs);
    }
    qCInfo(lcInstance) << "handed" << files.size() << "file(s) to the running program";
    return true;
}

void SingleInstance::serve() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // One message per connection: the list, read whole once every byte has arrived.
        auto read = [this, socket] {
            QDataStream in(socket);
            in.setVersion(QDataStream::Qt_6_0);
            in.startTransaction();
            QStringList files;
            in >> files;
            if (!in.commitTransaction()) {
                return;
            }
            socket->disconnect(this);
            socket->disconnectFromServer();
            qCInfo(lcInstance) << "received" << files.size() << "file(s) from another start";
            emit filesReceived(files);
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0) {
            read();
        }
    }
}

WindowFileFeeder::WindowFileFeeder(TfrmMain* window, const QStringList& startFiles)
    : QObject(window), m_window(window), m_pending(startFiles) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(BusyRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &WindowFileFeeder::flush);
    // Queued: the window paints itself before the files are probed.
    connect(
        window, &TfrmMain::shown, this,
        [this] {
            m_shown = true;
            flush();
        },
        Qt::QueuedConnection);
}

void WindowFileFeeder::handOver(const QStringList& files) {
    m_pending << files;
    if (m_window->isMinimized()) {
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    }
    m_window->raise();
    m_window->activateWindow();
    flush();
}

bool WindowFileFeeder::windowBusy() const {
    // Before the engine is there the window has no encoder, and so no batch either.
    const BatchService* batch = m_window->batch();
    return QApplication::activeModalWidget() != nullptr || (batch && batch->running());
}

void WindowFileFeeder::flush() {
    if (!m_shown || m_pending.isEmpty()) {
        return;
    }
    if (windowBusy()) {
        m_retry.start();
        return;
    }
    const QStringList files = std::exchange(m_pending, {});
    m_window->addFiles(files);
}

} // namespace quarn
