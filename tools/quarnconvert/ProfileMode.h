// quarnconvert's profile mode: converts files with a profile of the catalogue and the user's
// choices from a settings file, through the same batch service as the window's Start.
//   quarnconvert --profile CODE [--settings FILE] [--output-dir DIR] [--trim-start S]
//                [--trim-length S] [--crop T,L,B,R] [--zoom full|lbox|pan|center]
//                [--set paraName=value ...] [--set field=value ...] [--jobs N|auto]
//                [--print-options] [-q] FILES...
#pragma once

#include "conversion/TlvFilesRecord.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace quarn::cli {

struct ProfileCommandLine {
    QString error; // non-empty: usage error
    int code = -1;
    QString settingsFile; // empty: the program's own
    QString outputDir;    // empty: OutPutDir of the settings
    // What every file's job starts from: the trim, the crop, the tracks and any field --set
    // names (the job schema).
    TlvFilesRecord job;
    QString zoom;                             // empty: the profile's
    QList<QPair<QString, QString>> overrides; // para values for this run
    int jobs = 1; // files converted at once; 0 = automatic (see simultaneousTaskCount)
    bool printOptions = false;
    bool autoCrop = false; // --crop auto: each file's black bars are found and cropped
    bool quiet = false;
    bool strict = false; // a file converted with losses makes the exit status 1
    QStringList files;
};

bool isProfileMode(const QStringList& args);
QString profileUsageText();
ProfileCommandLine parseProfileCommandLine(const QStringList& args);

// Runs the mode; returns the exit code (0 all converted, 1 a file failed or, with --strict,
// was converted with losses, 2 usage).
int runProfileMode(const ProfileCommandLine& cl);

} // namespace quarn::cli
