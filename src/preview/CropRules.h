// The crop editor's arithmetic as plain functions: fitting a frame into the preview picture,
// the image rectangle the margins are measured from, the clamps after a drag of the tracker,
// the spin edits' steps and the margins OK stores. TfrmCrop reads its controls, calls these and
// shows the results. Any thread.
#pragma once

#include "preview/RectTrackerGeometry.h"

#include <QRect>
#include <QSize>

#include <optional>

namespace quarn {

// The preview picture the frames are fitted into.
constexpr int CropPreviewWidth = 370;
constexpr int CropPreviewHeight = 253;

// Margins, in preview or in source pixels.
struct TCropMargins {
    int Up = 0;
    int Down = 0;
    int Left = 0;
    int Right = 0;
    bool operator==(const TCropMargins&) const = default;
};

// The image rectangle: the frame fitted into the preview picture at `preview` (window
// coordinates), shrunk by 1 pixel on every side. Empty when the frame has no pixels.
QRect cropImageRect(QSize frame, const QRect& preview);

// The tracker's bounds for margins shown in the spin edits.
QRect cropTrackerBounds(const QRect& image, const TCropMargins& margins);

// The margins the tracker's bounds leave to the image rectangle; a negative one shows as 0.
TCropMargins cropMarginsOf(const QRect& bounds, const QRect& image);

// What the editor does after the tracker moved or resized itself: clamps its bounds to the
// image rectangle and reads the margins from them.
//   anchor     the tracker's top-left when the mouse was pressed (or a spin edit last placed it)
//   shownLeft  the Left margin shown before this move
//   mode       the tracker's drag mode (dmNone when the mouse merely hovers)
// Moved past the left edge, the tracker goes back to the Left margin shown before; past the top
// edge its top goes to the image's top; past the right or bottom edge (by more than 2 pixels)
// it goes back to the anchor and stretches to that edge. A pulled left or top edge stops at the
// image's edge while the opposite edge stays where it is.
struct TCropDrag {
    QRect bounds;
    TCropMargins margins;
};
TCropDrag cropAfterDrag(const QRect& bounds, const QRect& image, QPoint anchor, int shownLeft,
                        TDragMode mode);

// One step of a margin's spin edit along one axis (Up/Down or Left/Right). `lead` and `trail`
// are the two margins as the spin edits now show them (one of them just changed); `last` the
// changed one's last accepted value and `changed` its new value. A tracker that is already at
// its minimum size refuses a growing margin: the spin edit goes back to `last`.
struct TMarginStep {
    bool refused = false;
    int value = 0; // what the changed spin edit shows afterwards
    int start = 0; // the tracker's left (or top)
    int size = 0;  // its width (or height)
};
TMarginStep cropMarginStep(int trackerSize, int last, int changed, bool changedIsLead, int lead,
                           int trail, int imageStart, int imageSize);

// A preview margin scaled to the source: times source ÷ image in floating point (unchanged when
// the two sizes are equal), rounded to the nearest integer (ties to even), then made even by
// dropping the odd pixel.
int cropSourceMargin(int preview, int imageSize, int sourceSize);

// A source margin as the preview shows it: times image ÷ source, rounded to the nearest
// integer (unchanged when the two sizes are equal or either is unknown).
int cropPreviewMargin(int source, int imageSize, int sourceSize);

// A step of a spin edit, which counts source pixels: from the source margin `shown` to the
// source margin of the next preview pixel `steps` away (skipping those that store the same
// even margin), so that every step moves the tracker. Never below 0.
int cropSourceStepped(int shown, int steps, int imageSize, int sourceSize);

// Margins in source pixels (the bars automatic crop found) as the editor shows them: each times
// image ÷ source in floating point, rounded to the nearest integer (ties to even). None when a
// size is empty.
TCropMargins cropPreviewMargins(const TCropMargins& source, QSize image, QSize sourceSize);

// What OK stores.
struct TCropCommit {
    TCropMargins preview; // PreviewCropTop ... as shown
    TCropMargins source;  // CropTop ... scaled to the source and even
    bool operator==(const TCropCommit&) const = default;
};
// `opened`: the file is playing in the editor; `hasVideo`: it has a video stream. A file that
// could not be opened, or whose frame size is unknown, gives no commit (OK then leaves the job
// as it was); a file without video commits zero margins everywhere. `detected`, when given, is
// what automatic crop put on the tracker: while the shown margins are still those, its source
// margins are stored as found (a preview pixel spans several source pixels, and scaling the
// shown margins back could cut picture or leave bar).
std::optional<TCropCommit> cropCommit(bool opened, bool hasVideo, const TCropMargins& shown,
                                      QSize image, QSize source,
                                      const std::optional<TCropCommit>& detected = {});

} // namespace quarn
