/*
 * Converts crop margins between the preview and the source. In the preview a tracker rectangle is
 * dragged over the fitted image, while the source keeps even pixel margins. Drags and margin steps
 * are clamped to the image and to the tracker's minimum size. Going to the source scales by the
 * size ratio and rounds down to even; going back rounds to nearest. cropSourceStepped searches for
 * the source margin that visibly moves the preview margin.
 */
#include "preview/CropRules.h"

#include "preview/PictureFit.h"

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

// Nearest integer, ties to even (the default floating-point rounding mode).
int roundEven(double v) {
    return int(std::nearbyint(v));
}

bool pullsLeftEdge(TDragMode mode) {
    return mode == dmLeft || mode == dmTopLeft || mode == dmBottomLeft;
}

bool pullsTopEdge(TDragMode mode) {
    return mode == dmTop || mode == dmTopLeft || mode == dmTopRight;
}

} // namespace

QRect cropImageRect(QSize frame, const QRect& preview) {
    const QRect fitted = fittedRect(frame, preview);
    if (fitted.isEmpty()) {
        return {};
    }
    // The image rectangle is the fitted picture less one pixel on each side.
    return fitted.adjusted(1, 1, -1, -1);
}

QRect cropTrackerBounds(const QRect& image, const TCropMargins& m) {
    return QRect(image.left() + m.Left, image.top() + m.Up, image.width() - m.Right - m.Left,
                 image.height() - m.Down - m.Up);
}

TCropMargins cropMarginsOf(const QRect& bounds, const QRect& image) {
    TCropMargins m;
    m.Up = std::max(bounds.top() - image.top(), 0);
    // Top plus height is one past the last row, so a tracker ending on the image's last row gives
    // 0. A tracker reaching outside the image is clamped to 0, never negative.
    m.Down = std::max(image.top() + image.height() - bounds.top() - bounds.height(), 0);
    m.Left = std::max(bounds.left() - image.left(), 0);
    m.Right = std::max(image.left() + image.width() - bounds.left() - bounds.width(), 0);
    return m;
}

TCropDrag cropAfterDrag(const QRect& bounds, const QRect& image, QPoint anchor, int shownLeft,
                        TDragMode mode) {
    int left = bounds.left();
    int top = bounds.top();
    int width = bounds.width();
    int height = bounds.height();
    const int inset = TrackerInset;

    // Past the left edge (the inner outline less than 3 pixels inside the image).
    if (left + inset < image.left() + 3) {
        // Pulling a left edge keeps the right edge in place; any other drag puts the left side
        // back at the shown margin.
        if (pullsLeftEdge(mode)) {
            width = left + width - image.left();
            left = image.left();
        } else {
            left = image.left() + shownLeft;
        }
    }
    // Past the top edge.
    if (top + inset < image.top() + 3) {
        if (pullsTopEdge(mode)) {
            height = top + height - image.top();
        }
        // Top goes to the image's top whether or not the top edge is pulled.
        top = image.top();
    }
    // Past the right edge: back to where the press found it, stretched to the edge.
    if (left + width - inset - image.left() > image.width()) {
        left = anchor.x();
        width = std::max(image.left() + image.width() - left, TrackerMinSize);
    }
    // Past the bottom edge, likewise.
    if (top + height - inset - image.top() > image.height()) {
        top = anchor.y();
        height = std::max(image.top() + image.height() - top, TrackerMinSize);
    }
    const QRect clamped(left, top, width, height);
    return {clamped, cropMarginsOf(clamped, image)};
}

TMarginStep cropMarginStep(int trackerSize, int last, int changed, bool changedIsLead, int lead,
                           int trail, int imageStart, int imageSize) {
    TMarginStep step;
    // At the minimum size, a margin that grows or stays would shrink the tracker further, so the
    // change is refused and the last value is kept.
    if (trackerSize <= TrackerMinSize && changed >= last) {
        step.refused = true;
        step.value = last;
        return step;
    }
    int value = std::max(changed, 0);
    // A page step may jump further than the minimum size allows; stop it there.
    const int other = changedIsLead ? trail : lead;
    const int widest = imageSize - other - TrackerMinSize;
    if (value > widest && value > last) {
        // A lowering change is never held back. A rise stops at widest, or at last if that already
        // lies beyond it. With imageSize 400 and the other margin at 100, the cap is 300 less
        // TrackerMinSize.
        value = std::max(last, widest);
    }
    step.value = value;
    const int newLead = changedIsLead ? value : lead;
    const int newTrail = changedIsLead ? trail : value;
    step.start = imageStart + newLead;
    step.size = imageStart + imageSize - newTrail - step.start;
    return step;
}

int cropSourceMargin(int preview, int imageSize, int sourceSize) {
    if (imageSize == sourceSize) {
        return preview / 2 * 2;
    }
    // Preview 5 on an image 640 wide, with a source 1920 wide, scales to 15 and is rounded down to
    // the even 14.
    const int rounded = roundEven(double(preview) * sourceSize / imageSize);
    return rounded / 2 * 2;
}

int cropPreviewMargin(int source, int imageSize, int sourceSize) {
    if (imageSize == sourceSize || imageSize <= 0 || sourceSize <= 0) {
        return source;
    }
    // Rounds half away from zero: 14 on that 640 and 1920 pair is 4.67, shown as 5.
    return int(std::lround(double(source) * imageSize / sourceSize));
}

int cropSourceStepped(int shown, int steps, int imageSize, int sourceSize) {
    if (imageSize <= 0 || sourceSize <= 0 || steps == 0) {
        return std::max(0, shown + steps);
    }
    const int preview = cropPreviewMargin(shown, imageSize, sourceSize);
    const int direction = steps > 0 ? 1 : -1;
    // With an image 1920 wide and a source 640 wide, shown 4 is preview 12. For +1, k from 1 to 4
    // all map back to source 4 (16 scales to 5.33, rounded down to 4). At k 5, 17 gives 5.67,
    // rounded to 6, which is shown as 18, so 6 is returned. After |steps|+8 tries the search falls
    // back to shown+steps.
    for (int k = steps; std::abs(k) <= std::abs(steps) + 8; k += direction) {
        if (preview + k < 0) {
            return 0;
        }
        const int next = cropSourceMargin(preview + k, imageSize, sourceSize);
        const int moved = cropPreviewMargin(next, imageSize, sourceSize);
        if (direction > 0 ? moved > preview : moved < preview) {
            return next;
        }
    }
    return std::max(0, shown + steps);
}

TCropMargins cropPreviewMargins(const TCropMargins& source, QSize image, QSize sourceSize) {
    if (image.isEmpty() || sourceSize.isEmpty()) {
        return {};
    }
    // Each axis uses its own ratio, with ties rounded to even.
    auto across = [&](int v) { return roundEven(double(v) * image.width() / sourceSize.width()); };
    auto down = [&](int v) { return roundEven(double(v) * image.height() / sourceSize.height()); };
    return {down(source.Up), down(source.Down), across(source.Left), across(source.Right)};
}

std::optional<TCropCommit> cropCommit(bool opened, bool hasVideo, const TCropMargins& shown,
                                      QSize image, QSize source,
                                      const std::optional<TCropCommit>& detected) {
    if (!opened) {
        return std::nullopt;
    }
    if (!hasVideo) {
        return TCropCommit{};
    }
    if (image.isEmpty() || source.isEmpty()) {
        return std::nullopt;
    }
    // The detected result keeps its own source margins rather than deriving them again from the
    // rounded preview values, which could come out different.
    if (detected && detected->preview == shown) {
        return detected;
    }
    TCropCommit c;
    c.preview = shown;
    c.source.Up = cropSourceMargin(shown.Up, image.height(), source.height());
    c.source.Down = cropSourceMargin(shown.Down, image.height(), source.height());
    c.source.Left = cropSourceMargin(shown.Left, image.width(), source.width());
    c.source.Right = cropSourceMargin(shown.Right, image.width(), source.width());
    return c;
}

} // namespace quarn
