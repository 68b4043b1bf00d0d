/*
 * Runs one conversion from a single input to a single output and turns its end into an exit code.
 * The edit hook is bound and the output checked before anything is written. The conversion then
 * writes to a TemporaryOutput's hidden name, and only a finished run, or a stopped one with
 * --keep-partial and some data, is committed to the real name. While run() is in progress,
 * g_conversion lets SIGINT and SIGTERM ask the conversion to stop.
 */
#include "RawMode.h"

#include "conversion/OutputNaming.h"
#include "conversion/Texts.h"
#include "media/SingleConversion.h"
#include "media/TFFmpegVCL.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace quarn::cli {

namespace {

// Points at the running conversion only while run() is in progress, so a signal arriving before or
// after it does nothing.
SingleConversion* g_conversion = nullptr;

void onStopSignal(int) {
    if (g_conversion) {
        g_conversion->requestStop();
    }
}

} // namespace

// The identity check comes before the overwrite check, so --overwrite can never replace the input.
QString refuseOutput(const QString& input, const QString& output, bool overwrite) {
    struct stat out {
    }, in{};
    // stat follows links, so a missing output and a link to nothing both count as absent.
    if (::stat(QFile::encodeName(output).constData(), &out) != 0) {
        return {}; // nothing there (or a dangling link): the move creates it
    }
    // Equal device and inode catch the input even under another path or a link; if the input
    // cannot be stat'ed, this test is skipped.
    if (::stat(QFile::encodeName(input).constData(), &in) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino) {
        return QStringLiteral("the output \"%1\" is the input file itself; it is never written "
                              "over, also not with --overwrite")
            .arg(output);
    }
    if (!S_ISREG(out.st_mode)) {
        return QStringLiteral("the output \"%1\" exists and is not a regular file").arg(output);
    }
    if (!overwrite) {
        return QStringLiteral("the output \"%1\" exists; add --overwrite (-y) to replace it")
            .arg(output);
    }
    return {};
}

int runRawMode(CommandLine& cl, const EditSettings& edits) {
    QTextStream err(stderr);
    SingleConversion conversion;
    const QString hookError = bindHook(edits, cl, conversion);
    if (!hookError.isEmpty()) {
        err << "quarnconvert: " << hookError << "\n\n" << editsUsageText();
        return 2;
    }
    const QString refusal = refuseOutput(cl.input.FileName, cl.output.FileName, cl.overwrite);
    if (!refusal.isEmpty()) {
        err << "quarnconvert: " << refusal << "\n";
        return 2;
    }
    TemporaryOutput file(cl.output.FileName, cl.input.FileName);
    if (!file.isOpen()) {
        err << "quarnconvert: " << file.error() << "\n";
        return 1;
    }
    // This is a copy, so cl.output keeps the user's file name for the messages and the checks
    // below.
    TOutputOptions output = cl.output;
    output.FileName = file.temporaryName();

    QElapsedTimer clock;
    clock.start();
    if (!cl.quiet) {
        conversion.onProgress = [&](const TProgressInfo& p) {
            err << "\r" << progressLine(p, clock.elapsed() / 1000.0) << "   ";
            err.flush();
        };
    }
    // Without --keep-partial a stopped run's file is removed, so the stop need not finish it.
    conversion.encoder().setDiscardStoppedOutput(!cl.keepPartial);
    // The pointer is set before the handlers are installed, so a signal that arrives at once
    // already finds the conversion.
    g_conversion = &conversion;
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    const TTerminateInfo end = conversion.run(cl.input, output);
    g_conversion = nullptr;
    if (!cl.quiet) {
        err << "\n";
    }
    // On failure the temporary output is never committed; if the probe cannot load the input, both
    // source flags stay at their defaults.
    if (end.Failed) {
        // What the streams of the file and of the output say of the failure comes first,
        // FFmpeg's own words after it.
        FailureFacts facts;
        TAVProbe& probe = conversion.encoder().Probe();
        if (probe.LoadFile(cl.input.FileName)) {
            facts.sourceHasVideo = probe.VideoStreamCount() > 0;
            facts.sourceHasAudio = probe.AudioStreamCount() > 0;
        }
        facts.outputWantsVideo = !cl.output.vn && !cl.output.vcodec.isEmpty();
        facts.outputWantsAudio = !cl.output.an;
        err << "quarnconvert: " << failureInUserWords(end.Kind, facts, file.userText(end.ErrorText))
            << "\n";
        return 1;
    }
    // A stop during the set-up leaves nothing to keep, --keep-partial or not.
    const bool nothingConverted = QFileInfo(file.temporaryName()).size() == 0;
    // For example: a stop without --keep-partial discards; with --keep-partial and 0 bytes it also
    // discards; with --keep-partial and data it is committed, then reported and returns 1.
    if (!end.Finished && (!cl.keepPartial || nothingConverted)) {
        file.discard();
        err << "quarnconvert: stopped before the end; nothing was written to \""
            << cl.output.FileName << "\"\n";
        err.flush();
        endStoppedRun(1); // raw mode writes no settings
    }
    const auto how =
        cl.overwrite ? TemporaryOutput::Replace::Overwrite : TemporaryOutput::Replace::Never;
    // An empty result from commit means the move failed; Never leaves an existing file in place.
    if (file.commit(how).isEmpty()) {
        err << "quarnconvert: " << file.error() << "\n";
        return 1;
    }
    if (!end.Finished) {
        err << "quarnconvert: stopped before the end; the part converted so far is in \""
            << cl.output.FileName << "\"\n";
        return 1;
    }
    if (!end.ChangeText.isEmpty()) {
        err << "quarnconvert: note: " << cl.input.FileName << ": " << end.ChangeText << "\n";
    }
    if (!end.LossText.isEmpty()) {
        err << "quarnconvert: warning: " << cl.input.FileName
            << " was converted with losses: " << end.LossText << "\n";
        // A lossy result still exits 0 unless --strict was given.
        return cl.strict ? 1 : 0;
    }
    if (!cl.quiet) {
        err << "done in " << QString::number(clock.elapsed() / 1000.0, 'f', 2) << " s\n";
    }
    return 0;
}

} // namespace quarn::cli
