/*
 * Measures black bars on sample frames. frameBars walks rows and columns inwards from each edge of
 * a grey copy while their mean luma stays at or below the black limit. detectCropBars leaves out
 * null and dark frames, takes for each side the bar most frames agree on, rounds it down to even
 * and gives up when too little picture would remain.
 */
#include "preview/AutoCrop.h"

#include <algorithm>
#include <vector>

namespace quarn {

namespace {

QImage asGrey(const QImage& picture) {
    return picture.format() == QImage::Format_Grayscale8
               ? picture
               : picture.convertToFormat(QImage::Format_Grayscale8);
}

bool blackRow(const QImage& g, int y) {
    const uchar* p = g.constScanLine(y);
    int64_t sum = 0;
    for (int x = 0; x < g.width(); ++x) {
        sum += p[x];
    }
    // Compared as sums so it stays in integers: a row 4 pixels wide whose values sum to 96 has a
    // mean of 24, so it is black.
    return sum <= int64_t(AutoCropBlackLimit) * g.width();
}

// Over the rows from `top` to `bottom` (excluded) only: the picture between the top and bottom
// bars.
bool blackColumn(const QImage& g, int x, int top, int bottom) {
    int64_t sum = 0;
    for (int y = top; y < bottom; ++y) {
        sum += g.constScanLine(y)[x];
    }
    return sum <= int64_t(AutoCropBlackLimit) * (bottom - top);
}

// The thickest bar more than half of the values show: with the values sorted from thick to
// thin, the one at the middle.
int heldByMost(std::vector<int> bars) {
    std::sort(bars.begin(), bars.end(), std::greater<int>());
    // Sorted from thick to thin, index n/2 and every index before it make more than half: {60, 40,
    // 40, 0} gives 40, which three of the four frames show. Callers never pass an empty vector.
    return bars[bars.size() / 2];
}

} // namespace

TCropMargins frameBars(const QImage& luma) {
    const QImage g = asGrey(luma);
    const int w = g.width(), h = g.height();
    TCropMargins m;
    while (m.Up < h && blackRow(g, m.Up)) {
        ++m.Up;
    }
    if (m.Up == h) {
        return {};
    }
    // Needs no bound: row m.Up is known to be lit, so the scan up from the bottom stops there at
    // the latest.
    while (blackRow(g, h - 1 - m.Down)) {
        ++m.Down;
    }
    const int bottom = h - m.Down;
    while (m.Left < w && blackColumn(g, m.Left, m.Up, bottom)) {
        ++m.Left;
    }
    if (m.Left == w) {
        return {};
    }
    while (blackColumn(g, w - 1 - m.Right, m.Up, bottom)) {
        ++m.Right;
    }
    return m;
}

bool darkFrame(const QImage& luma) {
    const QImage g = asGrey(luma);
    int64_t lit = 0;
    for (int y = 0; y < g.height(); ++y) {
        const uchar* p = g.constScanLine(y);
        lit += std::count_if(p, p + g.width(), [](uchar v) { return v > AutoCropBlackLimit; });
    }
    return lit * 8 < int64_t(g.width()) * g.height();
}

TCropMargins detectCropBars(const QList<QImage>& frames) {
    std::vector<int> up, down, left, right;
    QSize size;
    for (const QImage& f : frames) {
        // The first usable frame fixes the size, and later frames of any other size add nothing.
        if (f.isNull() || (size.isValid() && f.size() != size) || darkFrame(f)) {
            continue;
        }
        size = f.size();
        const TCropMargins m = frameBars(f);
        up.push_back(m.Up);
        down.push_back(m.Down);
        left.push_back(m.Left);
        right.push_back(m.Right);
    }
    if (up.empty()) {
        return {};
    }
    auto even = [](int v) { return v / 2 * 2; };
    const TCropMargins found{even(heldByMost(up)), even(heldByMost(down)), even(heldByMost(left)),
                             even(heldByMost(right))};
    const int keptWidth = size.width() - found.Left - found.Right;
    const int keptHeight = size.height() - found.Up - found.Down;
    // For a frame 1920 wide, bars leaving fewer than 120 columns give no crop at all.
    if (keptWidth * 16 < size.width() || keptHeight * 16 < size.height()) {
        return {};
    }
    return found;
}

} // namespace quarn
