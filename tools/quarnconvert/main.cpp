// quarnconvert: the converter's headless front door. Raw mode converts one file with options
// given by name, profile mode converts files with a catalogue profile; progress goes to stderr.
#include "CommandLine.h"
#include "EditsMode.h"
#include "ProfileMode.h"
#include "RawMode.h"
#include "media/LinkedEngine.h"

#include <QGuiApplication>
#include <QTextStream>

namespace {

// Qt's own notes (a runtime folder missing under cron or ssh, a font fallback) are not this
// program's messages: only critical ones pass, unless QT_LOGGING_RULES asks for more.
QtMessageHandler g_qtHandler = nullptr;

void quietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        g_qtHandler(type, context, text);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
        g_qtHandler = qInstallMessageHandler(quietQtMessages);
    }
    // Job records carry a font, which needs a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    // The converter links the engine: nothing here loads the module.
    quarn::useLinkedEngine();
    QTextStream err(stderr);
    QStringList args = app.arguments();
    args.removeFirst();
    if (quarn::cli::isProfileMode(args)) {
        const quarn::cli::ProfileCommandLine pcl = quarn::cli::parseProfileCommandLine(args);
        if (!pcl.error.isEmpty()) {
            err << "quarnconvert: " << pcl.error << "\n" << quarn::cli::profileUsageText();
            return 2;
        }
        return quarn::cli::runProfileMode(pcl);
    }
    const quarn::cli::EditSettings edits = quarn::cli::takeEditSettings(args);
    quarn::cli::CommandLine cl = quarn::cli::parseCommandLine(args);
    if (cl.help) {
        QTextStream(stdout) << quarn::cli::usageText() << quarn::cli::editsUsageText()
                            << quarn::cli::profileUsageText();
        return 0;
    }
    if (!cl.error.isEmpty()) {
        err << "quarnconvert: " << cl.error << "\n\n" << quarn::cli::usageText();
        return 2;
    }
    return quarn::cli::runRawMode(cl, edits);
}
