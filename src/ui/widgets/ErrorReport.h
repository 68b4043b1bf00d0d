// The application-wide error report: any error an event handler does not handle itself is
// shown in a box with the application title as caption and one OK button (a warning icon for
// the media engine's errors, an error icon for any other), and the program goes on.
// UI thread only.
#pragma once

#include <QApplication>

#include <exception>

namespace quarn {

// Shows the error through the dialogs service.
void reportError(const std::exception& error);
void reportError(const QString& message, bool engineError);

// The application object: its notify() catches what an event handler let escape and reports it.
class QuarnApplication : public QApplication {
public:
    QuarnApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs `handler` and reports anything it throws; for entry points outside event delivery.
template <typename F> void guarded(F&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        reportError(e);
    }
}

} // namespace quarn
