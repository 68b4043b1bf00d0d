// Small texts the conversion windows and quarnconvert show.
#pragma once

#include "conversion/BatchEstimate.h"

#include <QList>
#include <QPair>
#include <QString>

namespace quarn {

// A file name for a label: unchanged up to `limit` characters, else its first 44 characters,
// "..", and its extension with the dot.
QString shortFileCaption(const QString& path, int limit = 50);

// A remaining time in microseconds as whole seconds, rounded up: hours unpadded, minutes and
// seconds with two digits ("0:01:05").
QString remainingText(int64_t micros);
// A speed as a multiple of real time: "2.4×", "12×", "0.05×".
QString speedText(double speed);

// The warning after a batch with failed files or files converted with losses: each file's name
// and error text (file path first, error second), at most ten, then "and N more"; the failed
// files first, then those converted with losses, then those converted with a change that
// lost nothing (a gap in the time stamps closed).
QString failedFilesSummary(const QList<QPair<QString, QString>>& failures,
                           const QList<QPair<QString, QString>>& losses = {},
                           const QList<QPair<QString, QString>>& changes = {});

// The progress window's file line and counter while several files convert at once: each file's
// name with its percent ("a.mp4 45%  ·  b.avi 12%"), and their places in the batch ("[1, 2/4]").
QString runningFilesText(const QList<QPair<QString, int>>& files);
QString runningCounterText(const QList<int>& ordinals, int total);

// What a file and its output hold, for telling a failure in the user's words.
struct FailureFacts {
    bool sourceHasVideo = true;
    bool sourceHasAudio = true;
    bool outputWantsVideo = false; // the profile writes a video stream
    bool outputWantsAudio = false;
};
// A conversion failure in the user's words, followed by the engine's own text after an empty
// line: a full disk, an output folder that cannot be written, a video profile given a file
// without video (or an audio one without sound), an encoder that cannot take the chosen sample
// rate, channels or frame size. The words come from the kind of the failure and the facts,
// never from the engine's text, which is returned unchanged when none of these applies.
QString failureInUserWords(TErrorKind kind, const FailureFacts& facts, const QString& engineText);

// quarnconvert's progress line for task `info.TaskIndex` of `taskCount`:
// "[2/3]  42.0%  speed 2.4x  remaining 0:00:12  all files 0:01:30  size 49 kB"; speed and
// times only once the estimate is known.
QString batchProgressLine(const TProgressInfo& info, const BatchEstimate& estimate, int taskCount);

// Why a row with edits cannot convert while the picture is kept as it is: the edits need the
// decoded frames, which a copied picture never has.
QString keptPictureEditedText();

} // namespace quarn
