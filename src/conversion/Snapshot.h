// Writing the snapshot files of a picture (the progress window's and the preview panel's):
// "Snapshot_full.bmp", "Snapshot_small.bmp", "Snapshot_full.jpg", "Snapshot_small.jpg" in that
// order, each only when both its keys are 1. Every file is written under a temporary name in
// the folder and renamed over the fixed name only once complete, so a failure never leaves a
// broken picture under that name. UI thread (reads the settings file).
#pragma once

#include "core/IniFile.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace quarn {

struct SnapshotChoice {
    bool fullSize = true;
    bool smallSize = true;
    bool bmp = true;
    bool jpg = true;
    int quality = 30; // JPEG quality, 1..100
};

// snapFullSize, snapSmallSize, snapBmp, snapJpg (1 = yes; missing = 1) and jpgCmp.
SnapshotChoice readSnapshotChoice(const IniFile& ini);

// Writes the chosen files into folder (which must exist) and returns their paths in the order
// written. Throws std::runtime_error "Cannot write the snapshot "<path>"" at the first file that
// cannot be written; the files written before it stay.
QStringList writeSnapshotFiles(const QString& folder, const QImage& full, const QImage& small,
                               const SnapshotChoice& choice);

} // namespace quarn
