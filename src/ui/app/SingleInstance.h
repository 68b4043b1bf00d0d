// One running program per user: a later start hands the files on its command line to the
// running one over a local socket and ends, so "Open with" from a file manager adds to the
// list of the window already open. UI thread only.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

class QLocalServer;

namespace quarn {

class TfrmMain;

// The socket of the running program: a path in the user's private runtime folder
// ($XDG_RUNTIME_DIR), one per edition and display. Empty when there is no such folder.
QString instanceSocketName();

// The program's command-line arguments as absolute file paths (relative ones against the
// current folder, so the running program, started elsewhere, finds them).
QStringList commandLineFiles(const QStringList& arguments);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name = instanceSocketName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands `files` (absolute paths, possibly none) to a program already listening under the
    // name and returns true: this start should end. Otherwise starts listening and returns
    // false. A socket left behind by a program that died is replaced.
    bool handOverOrListen(const QStringList& files);
    bool isListening() const;

signals:
    // Files a later start handed over; emitted on the UI thread.
    void filesReceived(const QStringList& files);

private:
    bool handOver(const QStringList& files);
    void serve();

    QString m_name;
    QLocalServer* m_server = nullptr;
};

// Adds files to a main window's list with the rules of Add: the command-line files once the
// window has first shown, files handed over later as they arrive. Never while a modal window is
// open or the encoder holds tasks (a running batch, an editor, the exit question): such files
// wait until that has ended. Owned by the window.
class WindowFileFeeder : public QObject {
    Q_OBJECT
public:
    WindowFileFeeder(TfrmMain* window, const QStringList& startFiles);
    // Files from another start: added as above, and the window is brought to the front.
    void handOver(const QStringList& files);

private:
    void flush();
    bool windowBusy() const;

    TfrmMain* m_window;
    QStringList m_pending;
    bool m_shown = false;
    QTimer m_retry;
};

} // namespace quarn
