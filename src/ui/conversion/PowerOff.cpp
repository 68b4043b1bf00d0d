/*
 * Shows a modal countdown that the user can cancel and, when it runs out, asks logind over the
 * system D-Bus to power off with interaction allowed. The dialog's timer ticks once a second,
 * updates the label and accepts the dialog at zero. shutDownAfterCountdown makes the power-off
 * request only after that acceptance.
 */
#include "ui/conversion/PowerOff.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarn {

QString shutdownCountdownText(int seconds) {
    // Passing the count as %n selects the translation's plural form.
    return QCoreApplication::translate(
        "quarn::PowerOff", "The computer will shut down in %n second(s).", nullptr, seconds);
}

bool requestPowerOff() {
#ifdef Q_OS_LINUX
    QDBusInterface login(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QDBusConnection::systemBus());
    if (!login.isValid()) {
        return false;
    }
    // interactive = true: the system may ask the user (and honours inhibitors) instead of
    // closing programs by force.
    const QDBusMessage reply = login.call(QStringLiteral("PowerOff"), true);
    // Any reply other than an error counts as a request made; that does not mean the machine will
    // go down.
    return reply.type() != QDBusMessage::ErrorMessage;
#else
    // On other platforms no request is made.
    return false;
#endif
}

ShutdownCountdown::ShutdownCountdown(int seconds, QWidget* parent)
    : QDialog(parent), m_left(seconds) {
    setObjectName(QStringLiteral("ShutdownCountdown"));
    setWindowTitle(tr("Warning"));
    m_label = new QLabel(shutdownCountdownText(m_left), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ShutdownCountdown::tick);
    m_timer.start();
}

void ShutdownCountdown::tick() {
    // Decrements before testing. With 30, the first tick shows 29; the thirtieth reaches 0, stops
    // the timer, emits expired and accepts the dialog.
    if (--m_left > 0) {
        m_label->setText(shutdownCountdownText(m_left));
        return;
    }
    m_timer.stop();
    emit expired();
    accept();
}

bool shutDownAfterCountdown(QWidget* parent) {
    ShutdownCountdown countdown(30, parent);
    // Short-circuit: Cancel or Escape rejects the dialog, and then no request is made.
    return countdown.exec() == QDialog::Accepted && requestPowerOff();
}

} // namespace quarn
