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

struct ColorTables {
    ByteTable tone;                     // ToneTable
    std::array<std::int16_t, 256> sat;  // SaturationWeights
    std::array<std::int32_t, 768> gray; // GrayOffsets, indexed by c0 + c1 + c2
    bool perChannel = false;            // the result of a channel ignores the other two
    ByteTable channel;                  // valid when perChannel: new value of a channel
};

inline std::uint8_t* rowOf(const FramePicture& picture, std::int64_t y) {
    return picture.bits + static_cast<std::ptrdiff_t>(y) * picture.stride;
}

// The full colour formula on `pixels` packed pixels from p on.
void adjustPixelsPortable(std::uint8_t* p, std::int64_t pixels, const ColorTables& t);

// The largest saturation whose intermediates the 16-bit lanes of the vector colour loops hold
// exactly (see satWeights in the vector files).
inline constexpr int kVectorMaxSaturation = 32767;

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
void blendAlphaAvx2(const BlendSpan& span, unsigned weight);
void blendMultiplyAvx2(const BlendSpan& span);

// AVX-512 VBMI: byte tables through VPERMI2B, 64 bytes at a time.
void mapRowsAvx512(const FramePicture& frame, const ByteTable& table);
void adjustRowsAvx512(const FramePicture& frame, const ColorTables& tables, int saturation);
#endif

} // namespace quarn::effects_detail
