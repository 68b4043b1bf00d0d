// quarnconvert's profile mode: converts files with a profile of the catalogue and the user's
// choices from a settings file, through the same run control as the window's Start.
//   quarnconvert --profile CODE [--settings FILE] [--output-dir DIR] [--trim-start S]
//                [--trim-length S] [--crop T,L,B,R] [--zoom full|lbox|pan|center]
//                [--set paraName=value ...] [--jobs N|auto] [--print-options] [-q] FILES...
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace quarn::cli {

struct ProfileCommandLine {
    QString error; // non-empty: usage error
    int code = -1;
    QString settingsFile;   // empty: the program's own
    QString outputDir;      // empty: OutPutDir of the settings
    double trimStart = -1;  // seconds; -1 = none
    double trimLength = -1; // seconds; -1 = to the end
    bool hasCrop = false;
    int cropTop = 0, cropLeft = 0, cropBottom = 0, cropRight = 0;
    QString zoom; // empty: the profile's
    QList<QPair<QString, QString>> overrides;
    int jobs = 1; // files converted at once; 0 = automatic (see simultaneousTaskCount)
    bool printOptions = false;
    bool quiet = false;
    bool strict = false;                 // a file converted with losses makes the exit status 1
    QString audioTracks, subtitleTracks; // the tracks kept; empty = the default
    int burnSubtitle = 0;                // the text subtitle track drawn in; 0 = none
    QStringList files;
};

bool isProfileMode(const QStringList& args);
QString profileUsageText();
ProfileCommandLine parseProfileCommandLine(const QStringList& args);

// Runs the mode; returns the exit code (0 all converted, 1 a file failed or, with --strict,
// was converted with losses, 2 usage).
int runProfileMode(const ProfileCommandLine& cl);

} // namespace quarn::cli
