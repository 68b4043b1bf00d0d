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
    QString error;            // non-empty: a usage error (exit code 2)
    TInputOptions input;
    TOutputOptions output;
    QString hook; // the hook named by --set hook=NAME, empty = none
};

// args: the arguments without the program name.
//   -i INPUT -o OUTPUT [--set name=value ...] [-y] [--keep-partial] [-q] [-h]
CommandLine parseCommandLine(const QStringList& args);

QString usageText();

} // namespace quarn::cli
