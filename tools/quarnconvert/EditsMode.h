// quarnconvert's edits hook for the raw mode: a job's picture edits given on the command line
// and applied to every frame through the conversion's own hook handler (CCAVCCustomHook), the
// same code path as a converted list row with edits.
//   --set hook=edits --set brightness=300 --set watertext=Sample ...
#pragma once

#include "CommandLine.h"
#include "effects/JobEdits.h"

#include <QString>
#include <QStringList>

namespace quarn {
class SingleConversion;
}

namespace quarn::cli {

struct EditSettings {
    JobEdits edits;
    bool given = false; // at least one edit setting was on the command line
    QString error;      // non-empty: a usage error
};

// Takes the edit settings ("--set NAME=VALUE" and "--set=NAME=VALUE" with NAME one of those in
// editsUsageText()) out of args and returns them; every other argument stays.
EditSettings takeEditSettings(QStringList& args);

// Binds the hook the command line asks for to the conversion: "edits" (also when edit settings
// are given without a hook) runs the job's edits through CCAVCCustomHook, "identity" the hook
// that changes nothing. As for a list row, edits that change nothing leave the hook off.
// Returns a usage error, empty when fine.
QString bindHook(const EditSettings& settings, CommandLine& cl, SingleConversion& conversion);

QString editsUsageText();

} // namespace quarn::cli
