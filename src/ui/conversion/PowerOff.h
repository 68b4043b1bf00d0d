// Shutting the computer down after a batch, without forcing other programs to close: a
// 30-second countdown the user can cancel, then a polite power-off request to the system.
// UI thread only.
#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;

namespace quarn {

// "The computer will shut down in N seconds."
QString shutdownCountdownText(int seconds);

// Asks the system to power off, letting other programs and the user object (logind's PowerOff
// with interaction allowed, over D-Bus). False when the request could not be made.
bool requestPowerOff();

class ShutdownCountdown : public QDialog {
    Q_OBJECT
public:
    explicit ShutdownCountdown(int seconds = 30, QWidget* parent = nullptr);

signals:
    // The countdown ran out without Cancel; the dialog is accepted right after.
    void expired();

private:
    void tick();
    QLabel* m_label;
    QTimer m_timer;
    int m_left;
};

// Shows the countdown modally and powers off when it expires; returns true when the request
// was made.
bool shutDownAfterCountdown(QWidget* parent);

} // namespace quarn
