// The command line of quarnconvert, parsed without side effects so that other modes (profiles)
// can be added beside the raw one.
#pragma once

#include "media/Options.h"

#include <QString>
#include <QStringList>

namespace quarn::cli {

struct CommandLine {
    bool help = false;
    bool quiet = false;
    bool overwrite = false;   // -y: an existing output may be replaced
    bool keepPartial = false; // a stopped run keeps what was converted so far
    bool strict = false;      // a file converted with losses exits with status 1
    QString error;            // non-empty: a usage error (exit code 2)
    TInputOptions input;
    TOutputOptions output;
    QString hook; // the hook named by --set hook=NAME, empty = none
};

// args: the arguments without the program name.
//   -i INPUT -o OUTPUT [--set name=value ...] [-y] [--keep-partial] [--strict] [-q] [-h]
CommandLine parseCommandLine(const QStringList& args);

QString usageText();

// Ends a run that a signal stopped, once its batch has ended and the stopped outputs are removed,
// without waiting for a stopped task's video encoder thread, which may still be inside an x264
// call for seconds (see CodecReaper); returning would wait for it in the engine's destructor.
// Sound only then: the engine's workers are joined and every task has closed its output, so what
// is left runs on the reaper's thread and touches nothing but the codec's own memory (the
// encoders write no file of their own). std::_Exit runs no static destructor or atexit handler,
// so nothing is torn down beside that thread, and the kernel reclaims its memory. stdout and
// stderr are flushed first; settings are on disk already (every change is written when made).
[[noreturn]] void endStoppedRun(int status);

} // namespace quarn::cli
