/*
 * Turns quarnconvert's raw-mode arguments into a CommandLine value, and supplies the raw mode's
 * usage text and the exit for a run a signal stopped. parseCommandLine walks the arguments once.
 * It stores the switches itself and hands job flags and --set pairs to the job schema helpers
 * (setJobFlag, setOptionByName), which fill the input and output option sets. The first problem
 * ends parsing, with the message left in error. usageText builds its template from the same schema
 * helpers, and endStoppedRun flushes the output and leaves the process at once.
 */
#include "CommandLine.h"

#include "conversion/JobSchema.h"

#include <cstdio>
#include <cstdlib>

namespace quarn::cli {

CommandLine parseCommandLine(const QStringList& args) {
    CommandLine cl;
    // fail stores the reason and returns a copy of cl as parsed so far, so the caller sees error
    // set and parsing stops at the first problem.
    auto fail = [&cl](const QString& why) {
        cl.error = why;
        return cl;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // value consumes the next argument by advancing the loop's i, so that argument is never
        // read again as an option; at the end of the list it leaves i and *out untouched and
        // returns false.
        auto value = [&](QString* out) {
            if (i + 1 >= args.size()) {
                return false;
            }
            *out = args[++i];
            return true;
        };
        if (a == "-h" || a == "--help") {
            cl.help = true;
        } else if (a == "-q" || a == "--quiet") {
            cl.quiet = true;
        } else if (a == "-y" || a == "--overwrite") {
            cl.overwrite = true;
        } else if (a == "--keep-partial") {
            cl.keepPartial = true;
        } else if (a == "--strict") {
            cl.strict = true;
        } else if (isJobFlag(a)) {
            QString choice;
            if (!value(&choice)) {
                return fail(QStringLiteral("%1 needs a value").arg(a));
            }
            // Here setJobFlag's targets are this command line's input and output option sets; a
            // non-empty return is the usage error.
            const QString why = setJobFlag(a, choice, {nullptr, &cl.input, &cl.output});
            if (!why.isEmpty()) {
                return fail(why);
            }
        } else if (a == "-i") {
            if (!value(&cl.input.FileName)) {
                return fail(QStringLiteral("-i needs a file name"));
            }
        } else if (a == "-o") {
            if (!value(&cl.output.FileName)) {
                return fail(QStringLiteral("-o needs a file name"));
            }
        } else if (a == "--set" || a.startsWith("--set=")) {
            // For "--set=loudness=-23" mid(6) is "loudness=-23"; for a bare "--set" it is empty
            // and the next argument supplies the pair.
            QString setting = a.mid(6);
            if (a == "--set" && !value(&setting)) {
                return fail(QStringLiteral("--set needs name=value"));
            }
            const int eq = setting.indexOf('=');
            // eq is -1 when there is no '=' and 0 for an empty name such as "=5"; both are
            // refused.
            if (eq <= 0) {
                return fail(QStringLiteral("--set needs name=value, not '%1'").arg(setting));
            }
            const QString name = setting.left(eq).trimmed();
            const QString v = setting.mid(eq + 1);
            // The hook name is kept trimmed for bindHook and the check after the loop, and the
            // pair still goes to setOptionByName below.
            if (name == "hook") {
                cl.hook = v.trimmed();
            }
            const QString why = setOptionByName(name, v, cl.input, cl.output);
            if (!why.isEmpty()) {
                return fail(why);
            }
            // FileName and input are refused even after setOptionByName accepted them, so file
            // names come only from -o and -i.
            if (name == "FileName") {
                return fail(QStringLiteral("use -o for the output file"));
            }
            if (name == "input") {
                return fail(QStringLiteral("use -i for the input file"));
            }
        } else {
            return fail(QStringLiteral("unexpected argument '%1'").arg(a));
        }
    }
    // Help needs no files, so it returns before the checks that demand -i and -o.
    if (cl.help) {
        return cl;
    }
    if (cl.input.FileName.isEmpty()) {
        return fail(QStringLiteral("no input file (-i)"));
    }
    if (cl.output.FileName.isEmpty()) {
        return fail(QStringLiteral("no output file (-o)"));
    }
    // An empty, identity or edits hook passes; any other name is refused only while
    // output.CustomHook is set.
    if (!cl.hook.isEmpty() && cl.hook != "identity" && cl.hook != "edits" && cl.output.CustomHook) {
        return fail(QStringLiteral("unknown hook '%1' (known: identity, edits)").arg(cl.hook));
    }
    return cl;
}

QString usageText() {
    const QString usage = QStringLiteral(
        "usage: quarnconvert -i INPUT -o OUTPUT [--set name=value ...] [-y] [--keep-partial]\n"
        "                    %1 [--strict] [-q]\n"
        "\n"
        "Converts INPUT into OUTPUT. The container follows OUTPUT's extension unless f= is set.\n"
        "The file is written under a hidden temporary name beside OUTPUT and gets its name only\n"
        "when the conversion has finished: a failed or stopped run leaves nothing under OUTPUT.\n"
        "  -y, --overwrite     replace an existing OUTPUT (without it the run stops before\n"
        "                      converting); OUTPUT that is INPUT itself is always refused\n"
        "  --keep-partial      Ctrl-C or SIGTERM stops and keeps what was converted so far\n"
        "                      under OUTPUT (without it a stopped run leaves no file)\n"
        "%2"
        "  --strict            exit with status 1 when INPUT is damaged and only part of it\n"
        "                      could be converted (the part is still written to OUTPUT)\n"
        "Names for --set:\n"
        "  %3\n"
        "  target is vcd, svcd or dvd; norm auto, pal or ntsc\n"
        "  loudness=LUFS       measure the sound first, then bring it to LUFS (-70 to -5)\n"
        "                      with its true peak at -1 dBTP at most; vol applies on top\n"
        "  hook=identity       pass every frame through a hook that leaves it unchanged\n"
        "  ss=MICROSECONDS     start offset in the input\n"
        "  t=MICROSECONDS      convert at most this much from the start offset\n"
        "  format=NAME         force the input format\n"
        "  ext=NAME=VALUE      an input option (vn=1 drops the input's video)\n"
        "Bit rates are in bits per second, vol 256 = unchanged.\n"
        "A damaged INPUT is converted as far as it can be read and decoded, with a warning\n"
        "naming what was lost.\n"
        "Exit status: 0 converted (also with losses, unless --strict), 1 the conversion failed\n"
        "or was stopped, 2 usage error or an OUTPUT that must not be written.\n");
    // The three placeholders take, in order, the job flags' synopsis, their help lines and the
    // option names.
    return usage.arg(jobFlagsSynopsis(), jobFlagsHelp(), optionNames());
}

void endStoppedRun(int status) {
    // fflush(nullptr) flushes every open C output stream, which std::_Exit would leave unwritten.
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace quarn::cli
