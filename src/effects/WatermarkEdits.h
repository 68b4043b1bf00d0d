// What the watermark and effects editor computes without widgets: where a watermark placed at
// a percentage of the frame lands in pixels, the edits its preview applies to a frame, and its
// caption. Any thread (pure functions).
#pragma once

#include "effects/JobEdits.h"

#include <QString>

namespace quarn {

// trunc(extent × percent ÷ 100): 50 % of 320 is 160; 100 % puts the corner on the far edge.
int watermarkPixel(int extent, int percent);

// The edits with the text and image positions in pixels of a frame of the given size, taken
// from their percentages. The preview calls it for every frame with that frame's size; OK calls
// it with the source's frame size, which is the size of every decoded frame the conversion
// hooks, so the stored pixels are those the preview used. An unknown size (0) gives 0.
JobEdits withWatermarkPixels(JobEdits edits, int frameWidth, int frameHeight);

// "Water Mark  " and the source path: the path itself when shorter than 56 characters, else
// its first 50 characters, "..", its extension with the dot, and two blanks.
QString waterMarkCaption(const QString& sourcePath);

} // namespace quarn
