// quarnconvert: the converter's headless front door. Raw mode converts one file with options
// given by name; progress goes to stderr.
#include "CommandLine.h"
#include "EditsMode.h"
#include "ProfileMode.h"

#include "media/SingleConversion.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextStream>

#include <csignal>

namespace {

quarn::SingleConversion* g_conversion = nullptr;

void onSignal(int) {
    if (g_conversion) {
        g_conversion->requestStop();
    }
}

} // namespace

int main(int argc, char** argv) {
    // Job records carry a font, which needs a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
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

    quarn::SingleConversion conversion;
    g_conversion = &conversion;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    const QString hookError = quarn::cli::bindHook(edits, cl, conversion);
    if (!hookError.isEmpty()) {
        err << "quarnconvert: " << hookError << "\n\n" << quarn::cli::editsUsageText();
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    if (!cl.quiet) {
        conversion.onProgress = [&](const quarn::TProgressInfo& p) {
            err << "\r" << quarn::progressLine(p, clock.elapsed() / 1000.0) << "   ";
            err.flush();
        };
    }
    const quarn::TTerminateInfo end = conversion.run(cl.input, cl.output);
    g_conversion = nullptr;
    if (!cl.quiet) {
        err << "\n";
    }
    if (end.Failed) {
        err << "quarnconvert: " << end.ErrorText << "\n";
        return 1;
    }
    if (!end.Finished) {
        err << "quarnconvert: stopped before the end\n";
        return 1;
    }
    if (!cl.quiet) {
        err << "done in " << QString::number(clock.elapsed() / 1000.0, 'f', 2) << " s\n";
    }
    return 0;
}
