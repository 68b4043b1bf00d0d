// Program start: splash, main window, message loop.
#include "app/ErrorReport.h"
#include "app/GlobalObject.h"
#include "app/WinCover.h"
#include "app/WinMain.h"
#include "appearance/Skins.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

long long realtimeNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// bench/startup: with QUARN_STARTUP_T0 set to the launcher's CLOCK_REALTIME in nanoseconds just
// before it started this process, the times from then to main(), to the main window's creation
// and to its first finished paint are written to stderr ("startup-ms TOTAL main M window W") and
// the program quits.
class StartupProbe : public QObject {
public:
    StartupProbe(QWidget* window, long long t0, long long atMain, long long atWindow)
        : m_t0(t0), m_atMain(atMain), m_atWindow(atWindow) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            watched->removeEventFilter(this);
            // Reported once the paint has been made and flushed to the window system.
            QTimer::singleShot(0, this, [this] {
                std::fprintf(stderr, "startup-ms %.1f main %.1f window %.1f\n",
                             (realtimeNs() - m_t0) / 1e6, (m_atMain - m_t0) / 1e6,
                             (m_atWindow - m_t0) / 1e6);
                QApplication::exit(0);
            });
        }
        return false;
    }

private:
    long long m_t0, m_atMain, m_atWindow;
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv) {
    const long long atMain = realtimeNs();
    quarn::QuarnApplication app(argc, argv);
    // Before the splash: the first window fixes the windows' class name from it.
    quarn::setEditionNames(quarn::builtEdition());
    quarn::initAppearanceResources();

    auto* cover = new quarn::TfrmCover(quarn::dataFolder(), nullptr);
    cover->show();
    cover->repaint();
    QApplication::processEvents();

    quarn::TfrmMain mainWindow;
    std::unique_ptr<StartupProbe> probe;
    if (const char* t0 = std::getenv("QUARN_STARTUP_T0")) {
        probe = std::make_unique<StartupProbe>(&mainWindow, std::atoll(t0), atMain, realtimeNs());
    }
    // The splash watches the main window through a guarded pointer set after its creation.
    cover->setMainWindow(&mainWindow);
    mainWindow.show();
    // The splash stays in front until its timer closes it.
    cover->raise();
    return QApplication::exec();
}
