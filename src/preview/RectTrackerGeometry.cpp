/*
 * Computes the tracker's grip squares, hit zones, cursors and drag geometry from its size and the
 * mouse points alone, with no widget state. trackerHitTest tries the grips in GripOrder and falls
 * back to the inner rectangle. trackerDrag applies one mouse move to the bounds for a drag mode
 * like the one the hit test returns.
 */
#include "preview/RectTrackerGeometry.h"

#include <algorithm>

namespace quarn {

namespace {

// Hit-test order: the corners, then the middle grips.
constexpr TDragMode GripOrder[] = {dmTopLeft, dmBottomRight, dmBottomLeft, dmTopRight,
                                   dmLeft,    dmRight,       dmTop,        dmBottom};

// How far a leading edge (left or top) may move inward before the size reaches the minimum.
int inwardLimit(int size) {
    // Example: a width of 65 lets a leading edge move 55 pixels inward. A size at or below 10
    // gives 0, so the edge cannot move inward at all.
    return std::max(size - TrackerMinSize, 0);
}

} // namespace

// A QRect built from two points includes both. The corner (W − 3, H − 3) therefore makes the right
// and bottom exclusive at W − 2 and H − 2.
QRect trackerInnerRect(QSize size) {
    return QRect(QPoint(TrackerInset, TrackerInset),
                 QPoint(size.width() - TrackerInset - 1, size.height() - TrackerInset - 1));
}

QRect trackerGripRect(TDragMode zone, QSize size) {
    const int w = size.width();
    const int h = size.height();
    const int g = TrackerGripSize;
    // Centres a 5-pixel square on the middle of an odd or even length.
    const int mx = w / 2 - 3 + w % 2;
    // For a height of 65 this gives 30, covering 30..34; for 64 it gives 29, covering 29..33.
    const int my = h / 2 - 3 + h % 2;
    switch (zone) {
    case dmTopLeft:
        return QRect(0, 0, g, g);
    case dmBottomRight:
        return QRect(w - g, h - g, g, g);
    case dmBottomLeft:
        return QRect(0, h - g, g, g);
    case dmTopRight:
        return QRect(w - g, 0, g, g);
    case dmLeft:
        return QRect(0, my, g, g);
    case dmRight:
        return QRect(w - g, my, g, g);
    case dmTop:
        return QRect(mx, 0, g, g);
    case dmBottom:
        return QRect(mx, h - g, g, g);
    case dmMove:
    case dmNone:
        // dmMove and dmNone have no grip and get an empty rectangle, which contains no point.
        break;
    }
    return {};
}

TDragMode trackerHitTest(QSize size, QPoint point) {
    // Corners come first because the grips overlap on small trackers. At the minimum size 10 a
    // middle grip covers 2..6 and overlaps both corners (0..4 and 5..9), and the corner wins.
    for (TDragMode zone : GripOrder) {
        if (trackerGripRect(zone, size).contains(point)) {
            return zone;
        }
    }
    // The inner rectangle also covers parts of the grips, so only its part outside every grip
    // means dmMove.
    if (trackerInnerRect(size).contains(point)) {
        return dmMove;
    }
    return dmNone;
}

Qt::CursorShape trackerCursor(TDragMode zone) {
    switch (zone) {
    case dmTopLeft:
    case dmBottomRight:
        return Qt::SizeFDiagCursor;
    case dmBottomLeft:
    case dmTopRight:
        return Qt::SizeBDiagCursor;
    case dmLeft:
    case dmRight:
        return Qt::SizeHorCursor;
    case dmTop:
    case dmBottom:
        return Qt::SizeVerCursor;
    case dmMove:
        return Qt::SizeAllCursor;
    case dmNone:
        break;
    }
    return Qt::ArrowCursor;
}

TTrackerDrag trackerDrag(const QRect& bounds, QPoint press, QPoint current, TDragMode mode) {
    // The pointer's travel since the press, both points in the tracker's coordinates before this
    // move.
    const int dx = current.x() - press.x();
    const int dy = current.y() - press.y();
    int left = bounds.left();
    int top = bounds.top();
    int width = bounds.width();
    int height = bounds.height();
    QPoint nextPress = press;

    // A leading edge moves by at most what keeps the minimum size, so the trailing edge stays.
    auto pullLeft = [&] {
        // Outward travel (negative dx) is never limited. Example: width 30 and dx 25 give step 20,
        // so left moves 20, width becomes 10 and the right edge stays put.
        const int step = std::min(dx, inwardLimit(width));
        left += step;
        width -= step;
    };
    auto pullTop = [&] {
        const int step = std::min(dy, inwardLimit(height));
        top += step;
        height -= step;
    };
    auto pullRight = [&] {
        // The right edge never goes below the minimum. Since the origin does not move, the press
        // is reset to the pointer so the next move's dx counts from here.
        width = std::max(width + dx, TrackerMinSize);
        nextPress.setX(current.x());
    };
    auto pullBottom = [&] {
        height = std::max(height + dy, TrackerMinSize);
        nextPress.setY(current.y());
    };

    switch (mode) {
    case dmLeft:
        pullLeft();
        break;
    case dmRight:
        pullRight();
        break;
    case dmTop:
        pullTop();
        break;
    case dmBottom:
        pullBottom();
        break;
    // Each axis is pulled on its own, so a corner drag is one horizontal and one vertical pull
    // with their separate limits.
    case dmTopLeft:
        pullLeft();
        pullTop();
        break;
    case dmTopRight:
        pullTop();
        pullRight();
        break;
    case dmBottomLeft:
        pullLeft();
        pullBottom();
        break;
    case dmBottomRight:
        pullRight();
        pullBottom();
        break;
    case dmMove:
        // A move keeps the size and the press point, because the pointer keeps its place inside
        // the tracker. Nothing here keeps the bounds inside the parent.
        left += dx;
        top += dy;
        break;
    case dmNone:
        break;
    }
    return {QRect(left, top, width, height), nextPress};
}

} // namespace quarn
