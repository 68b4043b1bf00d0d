// Per-pixel effects on decoded video frames: the exponential exposure curve, the combined
// saturation/brightness/contrast adjustment and the image watermark blend.
//
// These routines are pure computations on the pixel memory they are given. Each call builds its
// own lookup tables on the stack, so they keep no state, never allocate, never fail and may run
// on any thread, concurrently, as long as no two calls write the same picture at the same time.
// The encoder's worker thread calls them through ApplyJobEdits for every hooked frame; the
// editors' players call them on their video threads for the previews. Both get the same result
// from the same parameters, which is what makes a preview show what the conversion produces.
//
// This library links nothing but the C++ standard library.
#pragma once

#include <cstdint>

namespace quarn {

// A 24-bit picture: three 8-bit channels a pixel, rows from the top row down, `stride` bytes from
// the start of one row to the start of the next (at least 3 * width). The routines treat the
// three channels alike, so RGB and BGR give the same results. The picture is borrowed, not owned.
struct FramePicture {
    std::uint8_t* bits;
    int width;
    int height;
    int stride;
};

// One opacity byte a pixel (0 transparent ... 255 opaque) for an image of BlendImage, rows
// `stride` bytes apart, at the image's size. Borrowed, not owned.
struct OpacityMask {
    const std::uint8_t* bits;
    int stride;
};

// Blend modes of BlendImage.
inline constexpr int bmAlphaBlend = 1;
inline constexpr int bmMultiply = 2;

// Exponential tone curve. exposure holds an integer from -255 to 512; 0 is the identity (callers
// skip the call then). Positive values lift the dark and middle levels, negative values darken.
// Levels 0 and 255 never change.
void ApplyExposure(const FramePicture& frame, float exposure);

// Saturation (0 ... 512; 255 and 256 keep colours), brightness (0 ... 512; 256 keeps levels, 255
// lowers every level from 2 up by one) and contrast (-100 ... 100, a curve around level 170; 100
// acts as 99) in one pass. All three channels of a pixel are computed from its old values.
void ApplyColorAdjust(const FramePicture& frame, int brightness, int contrast, int saturation);

// Composites `image` at its own size onto `frame` with its top-left corner at (left, top).
// mode bmAlphaBlend: d = ((256 - alpha) * d + alpha * s) >> 8 with alpha 0 ... 255;
// any other mode (bmMultiply): d = d * s / 255, alpha ignored.
// With an opacity mask, each pixel weighs in by its own opacity o on top of that: bmAlphaBlend
// uses the weight w = (alpha * o + 127) / 255 in place of alpha; bmMultiply gives
// (m * o + d * (255 - o) + 127) / 255 with m = d * s / 255. An opaque pixel (o = 255) comes out
// as without a mask, a transparent one (o = 0) leaves the frame's pixel as it is.
// Whatever falls outside the frame is cut off; the image and the mask are only read.
void BlendImage(const FramePicture& frame, const FramePicture& image, int left, int top, int alpha,
                int mode, const OpacityMask* opacity = nullptr);

} // namespace quarn
