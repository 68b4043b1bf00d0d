// The job record of one media list row: everything the user decided for that file. The row
// owns it. The watermark and colour fields (and the font) come from JobEdits, the choices the
// engine takes as they stand (tracks) from TJobChoices; the job schema (conversion/JobSchema.h)
// names every field for the list file and the command line. UI thread only: a conversion
// works on the copies its planned task made.
#pragma once

#include "effects/JobEdits.h"
#include "media/Options.h"

#include <QString>

#include <cstdint>

namespace quarn {

struct TlvFilesRecord : JobEdits, TJobChoices {
    int SelectionIndex = 0; // position among the files chosen in one Add
    QString SourceFile;
    QString OutputFile; // named at Add
    int DurationSeconds = 0;
    int64_t TrimStart = 0;                     // microseconds from the start of the file
    int64_t TrimLength = 0;                    // microseconds; 0 = to the end
    QString ZoomMode = QStringLiteral("lbox"); // "full", "lbox", "pan" or "center"
    int CropTop = 0, CropLeft = 0, CropBottom = 0, CropRight = 0; // source pixels, even
    int PreviewCropTop = 0, PreviewCropLeft = 0, PreviewCropBottom = 0, PreviewCropRight = 0;
};

} // namespace quarn
