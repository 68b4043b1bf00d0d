// The job record of one media list row: everything the user decided for that file. The row
// owns it. The watermark and colour fields (and the font) come from JobEdits. Written on the
// UI thread only; read by the conversion hook on the encoder's worker while a batch runs, when
// nothing can change it (the progress window is modal).
#pragma once

#include "effects/JobEdits.h"

#include <QString>

#include <cstdint>

namespace quarn {

struct TlvFilesRecord : JobEdits {
    int SelectionIndex = 0; // position among the files chosen in one Add
    QString SourceFile;
    QString OutputFile; // named at Add
    int DurationSeconds = 0;
    int64_t TrimStart = 0;                     // microseconds from the start of the file
    int64_t TrimLength = 0;                    // microseconds; 0 = to the end
    QString ZoomMode = QStringLiteral("lbox"); // "full", "lbox", "pan" or "center"
    int CropTop = 0, CropLeft = 0, CropBottom = 0, CropRight = 0; // source pixels, even
    int PreviewCropTop = 0, PreviewCropLeft = 0, PreviewCropBottom = 0, PreviewCropRight = 0;
    // The sound and subtitle tracks the output keeps: "all", "first" / "none", or numbers
    // from 1 ("1,3"); empty = every track where the container holds several.
    QString AudioTracks;
    QString SubtitleTracks;
    int BurnSubtitle = 0; // the text subtitle track drawn into the picture, from 1; 0 = none
};

} // namespace quarn
