// Program start: hand-over to a running program, splash, main window, message loop.
#include "core/BuildConfig.h"
#include "core/GlobalObject.h"
#include "media/Engine.h"
#include "ui/app/SingleInstance.h"
#include "ui/app/WinCover.h"
#include "ui/app/WinMain.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/Skins.h"
#include "ui/widgets/Translations.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcStart, "quarn.app.start", QtWarningMsg)

// Where the program found its files (QT_LOGGING_RULES="quarn.app.*.info=true" shows it).
void logFileLocations(const quarn::TGlobalObject& context) {
    if (!QFileInfo::exists(context.CatalogueFile())) {
        qCWarning(lcStart) << "format catalogue not found:" << context.CatalogueFile();
    } else {
        qCInfo(lcStart) << "catalogue:" << context.CatalogueFile();
    }
    qCInfo(lcStart) << "settings:" << context.SettingsFile();
}

long long realtimeNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// bench/startup: with QUARN_STARTUP_T0 set to the launcher's CLOCK_REALTIME in nanoseconds just
// before it started this process, the times from then to main(), to the main window's creation
// and to its first finished paint are written to stderr ("startup-ms TOTAL main M window W"),
// then the media libraries and the engine module mapped at that moment
// ("startup-media-libraries none"), and the program quits.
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
                const QStringList mapped = quarn::mappedMediaLibraries();
                std::fprintf(stderr, "startup-media-libraries %s\n",
                             mapped.isEmpty() ? "none" : qPrintable(mapped.join(' ')));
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
    quarn::installTranslations();
    // Before the splash: the first window fixes the windows' class name from it.
    quarn::setEditionNames(quarn::builtEdition());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(quarn::build::DesktopId));
    // Files named on the command line (a desktop entry's "Open with"): a running program takes
    // them and this start ends without a window.
    const QStringList files = quarn::commandLineFiles(app.arguments().mid(1));
    quarn::SingleInstance instance;
    if (instance.handOverOrListen(files)) {
        return 0;
    }
    quarn::initAppearanceResources();

    // The splash closes and deletes itself on its timer, which may run while a message box of
    // the main window's first showing is open: held by a guarded pointer.
    QPointer<quarn::TfrmCover> cover = new quarn::TfrmCover(quarn::dataFolder(), nullptr);
    cover->show();
    cover->repaint();
    QApplication::processEvents();

    quarn::TfrmMain mainWindow;
    logFileLocations(*mainWindow.globalObject());
    auto* feeder = new quarn::WindowFileFeeder(&mainWindow, files);
    QObject::connect(&instance, &quarn::SingleInstance::filesReceived, feeder,
                     &quarn::WindowFileFeeder::handOver);
    std::unique_ptr<StartupProbe> probe;
    if (const char* t0 = std::getenv("QUARN_STARTUP_T0")) {
        probe = std::make_unique<StartupProbe>(&mainWindow, std::atoll(t0), atMain, realtimeNs());
    }
    // The splash watches the main window through a guarded pointer set after its creation.
    if (cover) {
        cover->setMainWindow(&mainWindow);
    }
    mainWindow.show();
    // The splash stays in front until its timer closes it.
    if (cover) {
        cover->raise();
    }
    return QApplication::exec();
}
