// quarnconvert's raw mode: one input, one output, options by name. The output is written
// under a hidden temporary name beside it and moved to its name at the end, through the same
// code as the window's conversions and the profile mode (TemporaryOutput).
//   quarnconvert -i IN -o OUT [--set name=value ...] [-y] [--keep-partial] [-q]
#pragma once

#include "CommandLine.h"
#include "EditsMode.h"

namespace quarn::cli {

// Why OUTPUT must not be written, checked before anything is opened for writing: it is the
// input itself (also through a link), it is something other than a regular file, or it exists
// and overwrite is off. Empty when it may be written.
QString refuseOutput(const QString& input, const QString& output, bool overwrite);

// Runs the mode on the main thread; returns the exit code (0 converted, 1 failed or stopped,
// 2 usage). Ctrl-C and SIGTERM stop the conversion.
int runRawMode(CommandLine& cl, const EditSettings& edits);

} // namespace quarn::cli
