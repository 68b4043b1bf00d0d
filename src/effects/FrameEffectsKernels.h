// What the pixel loops of FrameEffects share: the tables the routines build from their
// parameters, the portable per-pixel step the vector loops finish a row's tail with, and the
// vector loops themselves (FrameEffectsAvx2.cpp, FrameEffectsAvx512.cpp). Internal to the
// effects library; the loops are pure functions of their arguments and run on any thread.
#pragma once

#include "effects/FrameEffects.h"

#include <array>
#include <cstddef>
#include <cstdint>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define QUARN_EFFECTS_X86 1
#else
#define QUARN_EFFECTS_X86 0
#endif

namespace quarn::effects_detail {

using ByteTable = std::array<std::uint8_t, 256>;

// The tone curve computed in 16-bit lanes instead of looked up, for vector loops without a
// byte permute over 256 entries (AVX2). Its input is u = index - 1, the table's index before the
// clamp to 0 ... 255, less one; each step is one lane instruction:
//   u' = clampIndex ? clamp(u, -1, 254) : u
//   h  = (u' * 64 * brightnessTimes4) >> 16          brightness: floor(brightness * u / 256)
//   d  = h - 169                                     the contrast table's index, less 170
//   d' = clampLevel ? clamp(d, -170, 85) : d          ... which the table clamps to 0 ... 255
//   r  = round(d' * slopeFraction / 32768) + d' * slopeWhole + 170, clamped to 0 ... 255
// with the lanes' own wrap-around and rounding (toneByFormula below does exactly the same on one
// value). The contrast factor's rounding can differ from the table's by the last bit, so a
// formula is used only after toneByFormula has reproduced the table for every u the loop can
// meet; otherwise `usable` stays false and the loops look the table up.
struct ToneFormula {
    bool usable = false;
    bool clampIndex = false;
    bool clampLevel = false;
    std::int16_t brightnessTimes4 = 0;
    std::int16_t slopeWhole = 0;    // integer part of the contrast factor
    std::int16_t slopeFraction = 0; // its fraction, in 1/32768
};

// One lane of the formula, as the vector loops compute it.
std::uint8_t toneByFormula(const ToneFormula& formula, int u);

struct ColorTables {
    ByteTable tone;                     // ToneTable
    std::array<std::int16_t, 256> sat;  // SaturationWeights
    std::array<std::int32_t, 768> gray; // GrayOffsets, indexed by c0 + c1 + c2
    bool perChannel = false;            // the result of a channel ignores the other two
    ByteTable channel;                  // valid when perChannel: new value of a channel
    // Verified for every u = GrayOffset - 1 + SaturationWeight the pictures can give (saturation
    // 0 ... kFormulaMaxSaturation), or, when perChannel, for u = c + channelShift, c = 0 ... 255.
    ToneFormula formula;
    std::int32_t channelShift = 0;
};

// Builds every table of the colour adjustment, and the formula when `fitFormula` (only the AVX2
// loops use it, and fitting costs up to a few thousand evaluations).
void buildColorTables(int brightness, int contrast, int saturation, bool fitFormula,
                      ColorTables& tables);

inline std::uint8_t* rowOf(const FramePicture& picture, std::int64_t y) {
    return picture.bits + static_cast<std::ptrdiff_t>(y) * picture.stride;
}

// The full colour formula on `pixels` packed pixels from p on.
void adjustPixelsPortable(std::uint8_t* p, std::int64_t pixels, const ColorTables& t);

// The largest saturation whose intermediates the 16-bit lanes of the vector colour loops hold
// exactly (see satWeights in the vector files).
inline constexpr int kVectorMaxSaturation = 32767;

// The largest saturation for which the AVX2 loop computes SaturationWeights as
// (-128 * (c + 1)) * (-2 * saturation) >> 16, both factors 16-bit.
inline constexpr int kFormulaMaxSaturation = 16384;

// The part of the image BlendImage writes, already cut to the frame: `rows` rows of `bytes`
// bytes, starting at `frame` and `image`, each advancing by its own stride.
struct BlendSpan {
    std::uint8_t* frame;
    const std::uint8_t* image;
    std::int64_t frameStride;
    std::int64_t imageStride;
    std::int64_t rows;
    std::int64_t bytes;
};

#if QUARN_EFFECTS_X86
// AVX2: byte tables through VPSHUFB, 32 bytes at a time.
void mapRowsAvx2(const FramePicture& frame, const ByteTable& table);
void adjustRowsAvx2(const FramePicture& frame, const ColorTables& tables, int saturation);
// The per-channel case through tables.formula (usable, perChannel).
void mapToneRowsAvx2(const FramePicture& frame, const ColorTables& tables);
void blendAlphaAvx2(const BlendSpan& span, unsigned weight);
void blendMultiplyAvx2(const BlendSpan& span);

// AVX-512 VBMI: byte tables through VPERMI2B, 64 bytes at a time.
void mapRowsAvx512(const FramePicture& frame, const ByteTable& table);
void adjustRowsAvx512(const FramePicture& frame, const ColorTables& tables, int saturation);
#endif

} // namespace quarn::effects_detail
