// The rectangle tracker's geometry as plain functions: where its eight grips lie, which zone a
// point hits, which cursor a zone shows and how a drag changes the bounds. TRectTracker (the
// widget) only feeds them its size, the mouse point and its drag state. Any thread.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

namespace quarn {

// A drag mode is also the zone a press hit: the edge or corner it pulls, the inside (move) or
// nothing. The numbers are part of the tracker's state and stay as they are.
enum TDragMode {
    dmLeft = 0,
    dmRight = 1,
    dmTop = 2,
    dmBottom = 3,
    dmTopLeft = 4,
    dmTopRight = 5,
    dmBottomLeft = 6,
    dmBottomRight = 7,
    dmMove = 8,
    dmNone = 9,
};

constexpr int TrackerGripSize = 5;
constexpr int TrackerMinSize = 10;     // neither width nor height goes below this
constexpr int TrackerDefaultSize = 65; // a new tracker is 65x65
constexpr int TrackerInset = 2;        // the dotted outline lies this far inside the bounds

// The tracker's inner rectangle in its own coordinates: (2, 2) to (W - 2, H - 2), right and
// bottom exclusive. The dotted outline is drawn on it and a press inside it moves the tracker.
QRect trackerInnerRect(QSize size);

// The 5x5 square of grip `zone` (dmLeft ... dmBottomRight) for a tracker of `size`, in the
// tracker's own coordinates. The middle grips are centred: for a width of 65 the top and bottom
// ones cover x 30..34, for 64 x 29..33.
QRect trackerGripRect(TDragMode zone, QSize size);

// The zone `point` (tracker coordinates) falls in: corners first, then the middle grips, then
// the inside; dmNone elsewhere, including the outline's band between the grips.
TDragMode trackerHitTest(QSize size, QPoint point);

// The cursor a zone shows.
Qt::CursorShape trackerCursor(TDragMode zone);

// One mouse move of a drag: the tracker's bounds on its parent before the move, the press point
// and the current point (both in the tracker's coordinates before the move) and the drag mode.
struct TTrackerDrag {
    QRect bounds; // the new bounds on the parent
    QPoint press; // the new press point (tracker coordinates after the move)
};

// Pulled edges stop at the minimum size, and the opposite edge never moves: pulling the left
// or top edge (or a corner with it) inward past the minimum leaves the rectangle at its minimum
// against the edge that was not pulled. The press point follows the pointer where the pulled
// edge is the right or bottom one and stays where the edge moves with the tracker's origin (the
// pointer keeps its place relative to the tracker then).
TTrackerDrag trackerDrag(const QRect& bounds, QPoint press, QPoint current, TDragMode mode);

} // namespace quarn
