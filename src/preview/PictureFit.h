// Fitting a picture into a box with its shape kept: the rule every preview picture follows (the
// crop editor, the progress window). Any thread (pure function).
#pragma once

#include <QRect>
#include <QSize>

namespace quarn {

// Where a picture of `picture` size lands in `box`: the box's full width, centred vertically,
// when width/box-width >= height/box-height, else the full height, centred horizontally; the
// margins are rounded to the nearest pixel, halves to even. Empty when either has no pixels.
QRect fittedRect(const QSize& picture, const QRect& box);

// The size a picture of `shown` shape takes in a box of `box` size (fittedRect's size).
QSize fittedSize(const QSize& shown, const QSize& box);

} // namespace quarn
