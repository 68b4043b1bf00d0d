/*
 * Turns errors into a message box: the exception overload picks the warning icon only for an
 * FFmpegException and the error icon for any other, and the application's notify() catches any
 * std::exception that escapes event delivery and reports it.
 */
#include "ui/widgets/ErrorReport.h"

#include "core/ErrorText.h"
#include "media/FFmpegException.h"
#include "ui/widgets/Dialogs.h"

namespace quarn {

void reportError(const QString& message, bool engineError) {
    dialogs().message(QApplication::activeWindow(), QApplication::applicationName(),
                      errorReportText(message),
                      engineError ? MessageIcon::Warning : MessageIcon::Error);
}

void reportError(const std::exception& error) {
    const bool engine = dynamic_cast<const FFmpegException*>(&error) != nullptr;
    reportError(QString::fromUtf8(error.what()), engine);
}

QuarnApplication::QuarnApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QuarnApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportError(e);
    }
    // Reached only after an exception was caught and reported; the event then counts as not
    // handled.
    return false;
}

} // namespace quarn
