// Finding the black bars of a letterboxed or pillarboxed film from a few of its frames, spread
// over the file. Each frame is measured on its own (rows and columns, from each edge inwards,
// whose mean luma stays at or below the black limit are a bar); frames that are mostly dark are
// left out, since a dark scene is not a bar; then each side takes the thickest bar that more
// than half of the remaining frames show, so a frame with a dark top or a lit subtitle in the
// bar cannot move the result. What comes out is rounded down to even pixels: picture is never
// cropped for the sake of the rounding. Any thread.
#pragma once

#include "preview/CropRules.h"

#include <QImage>
#include <QList>

namespace quarn {

// How many frames automatic crop samples over a file.
constexpr int AutoCropSamples = 12;

// A row or column whose mean luma (full range 0-255) is at or below this is black.
constexpr int AutoCropBlackLimit = 24;

// One frame's bars in pixels; all four 0 when no row or column of it is above the black limit.
TCropMargins frameBars(const QImage& luma);

// The frame is a dark scene: fewer than one pixel in eight is above the black limit.
bool darkFrame(const QImage& luma);

// The bars of the film whose frames these are (8-bit grey pictures of one size, as
// TAVProbe::SampleFrames gives them), in source pixels, each even. No bars when no frame is
// usable or when the bars would leave less than a sixteenth of the frame.
TCropMargins detectCropBars(const QList<QImage>& frames);

} // namespace quarn
