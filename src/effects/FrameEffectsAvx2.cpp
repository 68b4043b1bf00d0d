// AVX2 pixel loops of FrameEffects, for processors without AVX-512 VBMI. They give the same
// bytes as the portable loops.
//
// AVX2 has no byte permute across a whole table, only VPSHUFB, which looks up 16 bytes within
// each 128-bit half and yields 0 where the index byte has its top bit set. A 256-entry table is
// looked up as two chains of eight 16-entry slices: slice k answers index 16k + l, and the index
// is lowered by 16 before each next slice (with signed saturation, so it never wraps back to a
// small positive value). Slice k then contributes for every index at or above 16k of its half
// and nothing below; storing each slice XOR the one before it makes the XOR of all contributions
// the table entry itself. That costs 46 instructions for 32 bytes, so the colour adjustment,
// which needs the tone table once a channel, computes the curve instead (ToneFormula) whenever a
// formula reproduces the table, and looks it up only otherwise.
//
// Every function here carries the AVX2 target attribute itself instead of the file being built
// with -mavx2, so that no inline function of a shared header is ever emitted with AVX2
// instructions for callers on other processors. The dispatcher in FrameEffects.cpp calls them
// only after checking the processor.
#include "effects/FrameEffectsKernels.h"

#if QUARN_EFFECTS_X86

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

namespace quarn::effects_detail {
namespace {

#define QUARN_AVX2 __attribute__((target("avx2")))

struct ShuffleTable {
    __m256i low[8];  // index 0 ... 127
    __m256i high[8]; // index 128 ... 255
};

QUARN_AVX2 __m256i broadcastSlice(const ByteTable& table, int slice, int previous) {
    alignas(16) std::uint8_t bytes[16];
    for (int l = 0; l < 16; ++l) {
        const int before = previous < 0 ? 0 : table[16 * previous + l];
        bytes[l] = static_cast<std::uint8_t>(table[16 * slice + l] ^ before);
    }
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
}

QUARN_AVX2 ShuffleTable makeShuffleTable(const ByteTable& table) {
    ShuffleTable t;
    for (int k = 0; k < 8; ++k) {
        t.low[k] = broadcastSlice(table, k, k - 1);
        t.high[k] = broadcastSlice(table, 8 + k, k == 0 ? -1 : 7 + k);
    }
    return t;
}

QUARN_AVX2 inline __m256i lookup(const ShuffleTable& t, __m256i index) {
    const __m256i step = _mm256_set1_epi8(16);
    // Indices 0 ... 127 are non-negative as signed bytes, 128 ... 255 negative; flipping the top
    // bit swaps the halves.
    __m256i low = index;
    __m256i high = _mm256_xor_si256(index, _mm256_set1_epi8(static_cast<char>(0x80)));
    __m256i result =
        _mm256_xor_si256(_mm256_shuffle_epi8(t.low[0], low), _mm256_shuffle_epi8(t.high[0], high));
    for (int k = 1; k < 8; ++k) {
        low = _mm256_subs_epi8(low, step);
        high = _mm256_subs_epi8(high, step);
        result = _mm256_xor_si256(result, _mm256_shuffle_epi8(t.low[k], low));
        result = _mm256_xor_si256(result, _mm256_shuffle_epi8(t.high[k], high));
    }
    return result;
}

QUARN_AVX2 void mapBytes(std::uint8_t* p, std::int64_t count, const ShuffleTable& t,
                         const ByteTable& table) {
    std::int64_t i = 0;
    for (; i + 32 <= count; i += 32) {
        auto* at = reinterpret_cast<__m256i*>(p + i);
        _mm256_storeu_si256(at, lookup(t, _mm256_loadu_si256(at)));
    }
    for (; i < count; ++i) {
        p[i] = table[p[i]];
    }
}

// Packed pixels <-> one register per channel, 16 pixels in each 128-bit half. Within a half the
// three source registers hold bytes 0-15, 16-31 and 32-47 of the 16 pixels. Byte 3j + k (pixel
// j, channel k) lies at offset (3j + k) mod 16, and these offsets are distinct for the 16 pixels
// of a channel, so two blends gather a channel's bytes into one register and one shuffle puts
// them in pixel order; the way back is the mirror image.
struct ChannelMasks {
    alignas(32) std::uint8_t gather[3][32];  // channel k: shuffle offset (3j + k) mod 16 -> j
    alignas(32) std::uint8_t fromR1[3][32];  // channel k: offset taken from source register 1
    alignas(32) std::uint8_t fromR2[3][32];  // ... or from register 2
    alignas(32) std::uint8_t scatter[3][32]; // channel k: shuffle j -> offset (3j + k) mod 16
    alignas(32) std::uint8_t useC1[3][32];   // output register r: offset holds channel 1
    alignas(32) std::uint8_t useC2[3][32];   // ... or channel 2
};

constexpr ChannelMasks makeChannelMasks() {
    ChannelMasks m{};
    for (int half = 0; half < 2; ++half) {
        for (int k = 0; k < 3; ++k) {
            for (int j = 0; j < 16; ++j) {
                const int position = 3 * j + k;
                const int offset = position % 16;
                m.gather[k][16 * half + j] = static_cast<std::uint8_t>(offset);
                m.scatter[k][16 * half + offset] = static_cast<std::uint8_t>(j);
                m.fromR1[k][16 * half + offset] = position / 16 == 1 ? 0x80 : 0;
                m.fromR2[k][16 * half + offset] = position / 16 == 2 ? 0x80 : 0;
            }
        }
        for (int r = 0; r < 3; ++r) {
            for (int offset = 0; offset < 16; ++offset) {
                const int channel = (16 * r + offset) % 3;
                m.useC1[r][16 * half + offset] = channel == 1 ? 0x80 : 0;
                m.useC2[r][16 * half + offset] = channel == 2 ? 0x80 : 0;
            }
        }
    }
    return m;
}

constexpr ChannelMasks kMasks = makeChannelMasks();

QUARN_AVX2 inline __m256i loadMask(const std::uint8_t (&bytes)[32]) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}

// 32 pixels: bytes 0-47 in the low halves, bytes 48-95 in the high halves.
QUARN_AVX2 inline __m256i loadHalves(const std::uint8_t* p) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), 1);
}

QUARN_AVX2 inline void storeHalves(std::uint8_t* p, __m256i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 48), _mm256_extracti128_si256(v, 1));
}

// The 32 pixels from p on as one register per channel, and back.
QUARN_AVX2 inline void loadChannels(const std::uint8_t* p, __m256i (&channel)[3]) {
    const __m256i r0 = loadHalves(p);
    const __m256i r1 = loadHalves(p + 16);
    const __m256i r2 = loadHalves(p + 32);
    for (int k = 0; k < 3; ++k) {
        const __m256i mixed = _mm256_blendv_epi8(
            _mm256_blendv_epi8(r0, r1, loadMask(kMasks.fromR1[k])), r2, loadMask(kMasks.fromR2[k]));
        channel[k] = _mm256_shuffle_epi8(mixed, loadMask(kMasks.gather[k]));
    }
}

// 32 pixels from p on, each channel widened to 16-bit lanes within the 128-bit halves (so that
// packus_epi16 restores the byte order) with `highByte` as the high byte, and the third of each
// pixel's sum of the widened channels.
QUARN_AVX2 inline void loadWidened(const std::uint8_t* p, __m256i highByte, __m256i (&low)[3],
                                   __m256i (&high)[3], __m256i& grayLow, __m256i& grayHigh) {
    __m256i channel[3];
    loadChannels(p, channel);
    for (int k = 0; k < 3; ++k) {
        low[k] = _mm256_unpacklo_epi8(channel[k], highByte);
        high[k] = _mm256_unpackhi_epi8(channel[k], highByte);
    }
    const __m256i third = _mm256_set1_epi16(21846);
    grayLow = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_add_epi16(low[0], low[1]), low[2]), third);
    grayHigh =
        _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_add_epi16(high[0], high[1]), high[2]), third);
}

QUARN_AVX2 inline void storeChannels(std::uint8_t* p, const __m256i (&channel)[3]) {
    __m256i spread[3];
    for (int k = 0; k < 3; ++k) {
        spread[k] = _mm256_shuffle_epi8(channel[k], loadMask(kMasks.scatter[k]));
    }
    for (int r = 0; r < 3; ++r) {
        const __m256i packed =
            _mm256_blendv_epi8(_mm256_blendv_epi8(spread[0], spread[1], loadMask(kMasks.useC1[r])),
                               spread[2], loadMask(kMasks.useC2[r]));
        storeHalves(p + 16 * r, packed);
    }
}

// SaturationWeights in 16-bit lanes: ((x + 1) << 7) * (2 * saturation) >> 16 equals
// (saturation * (x + 1)) >> 8 exactly for x = 0 ... 255 and saturation = 0 ... 32767.
QUARN_AVX2 inline __m256i satWeights(__m256i x, __m256i twiceSaturation) {
    const __m256i scaled = _mm256_slli_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), 7);
    return _mm256_mulhi_epu16(scaled, twiceSaturation);
}

// x * y / 255 for x * y <= 65025, as a 16-bit high multiply.
constexpr bool divideBy255IsExact() {
    for (unsigned x = 0; x <= 65025; ++x) {
        if (((x * 0x8081u) >> 23) != x / 255u) {
            return false;
        }
    }
    return true;
}
static_assert(divideBy255IsExact());

} // namespace

QUARN_AVX2 void mapRowsAvx2(const FramePicture& frame, const ByteTable& table) {
    const ShuffleTable t = makeShuffleTable(table);
    const std::int64_t rowBytes = std::int64_t{frame.width} * 3;
    if (frame.stride == rowBytes) {
        // Rows without padding: one run, so that only the frame's last bytes take the tail.
        mapBytes(frame.bits, rowBytes * frame.height, t, table);
        return;
    }
    for (std::int64_t y = 0; y < frame.height; ++y) {
        mapBytes(rowOf(frame, y), rowBytes, t, table);
    }
}

namespace {

QUARN_AVX2 void adjustRowsByLookup(const FramePicture& frame, const ColorTables& tables,
                                   int saturation) {
    const ShuffleTable tone = makeShuffleTable(tables.tone);
    const __m256i twiceSaturation = _mm256_set1_epi16(static_cast<short>(2 * saturation));
    const __m256i zero = _mm256_setzero_si256();
    const std::int64_t width = frame.width;
    for (std::int64_t y = 0; y < frame.height; ++y) {
        std::uint8_t* p = rowOf(frame, y);
        std::int64_t x = 0;
        for (; x + 32 <= width; x += 32, p += 96) {
            __m256i low[3], high[3], grayLow, grayHigh;
            loadWidened(p, zero, low, high, grayLow, grayHigh);
            const __m256i offsetLow =
                _mm256_sub_epi16(grayLow, satWeights(grayLow, twiceSaturation));
            const __m256i offsetHigh =
                _mm256_sub_epi16(grayHigh, satWeights(grayHigh, twiceSaturation));
            __m256i result[3];
            for (int k = 0; k < 3; ++k) {
                // Saturating add keeps the sign of the true sum; packus then clamps the signed
                // 16-bit index to 0 ... 255.
                const __m256i indexLow =
                    _mm256_adds_epi16(offsetLow, satWeights(low[k], twiceSaturation));
                const __m256i indexHigh =
                    _mm256_adds_epi16(offsetHigh, satWeights(high[k], twiceSaturation));
                result[k] = lookup(tone, _mm256_packus_epi16(indexLow, indexHigh));
            }
            storeChannels(p, result);
        }
        adjustPixelsPortable(p, width - x, tables);
    }
}

// The constants of ToneFormula in lanes.
struct ToneLanes {
    __m256i minusOne, top, brightnessTimes4, k169, k170, slopeWhole, slopeFraction, lowest, highest;
};

QUARN_AVX2 ToneLanes toneLanes(const ToneFormula& f) {
    return {_mm256_set1_epi16(-1),
            _mm256_set1_epi16(254),
            _mm256_set1_epi16(f.brightnessTimes4),
            _mm256_set1_epi16(169),
            _mm256_set1_epi16(170),
            _mm256_set1_epi16(f.slopeWhole),
            _mm256_set1_epi16(f.slopeFraction),
            _mm256_set1_epi16(-170),
            _mm256_set1_epi16(85)};
}

// The contrast factor's integer part as the loops specialise on it: 0 needs no term, 1 an
// addition, more a multiplication.
enum class Slope { Fraction, OnePlus, Larger };

Slope slopeOf(const ToneFormula& f) {
    return f.slopeWhole == 0 ? Slope::Fraction
                             : (f.slopeWhole == 1 ? Slope::OnePlus : Slope::Larger);
}

// The clamps of ToneFormula a loop variant makes, as bits.
constexpr int kClampIndex = 1;
constexpr int kClampLevel = 2;

// ToneFormula on 16 lanes of u = index - 1; the result is 0 ... 255 once packed with packus.
template <Slope kSlope, int kClamp>
QUARN_AVX2 inline __m256i toneOf(__m256i u, const ToneLanes& t) {
    if constexpr ((kClamp & kClampIndex) != 0) {
        u = _mm256_min_epi16(_mm256_max_epi16(u, t.minusOne), t.top);
    }
    const __m256i h = _mm256_mulhi_epi16(_mm256_slli_epi16(u, 6), t.brightnessTimes4);
    __m256i d = _mm256_sub_epi16(h, t.k169);
    if constexpr ((kClamp & kClampLevel) != 0) {
        d = _mm256_min_epi16(_mm256_max_epi16(d, t.lowest), t.highest);
    }
    __m256i r = _mm256_add_epi16(_mm256_mulhrs_epi16(d, t.slopeFraction), t.k170);
    if constexpr (kSlope == Slope::OnePlus) {
        r = _mm256_add_epi16(r, d);
    } else if constexpr (kSlope == Slope::Larger) {
        r = _mm256_add_epi16(r, _mm256_mullo_epi16(d, t.slopeWhole));
    }
    return r;
}

QUARN_AVX2 inline __m256i weightOf(__m256i bytePairs, __m256i minus128,
                                   __m256i minusTwiceSaturation) {
    return _mm256_mulhi_epi16(_mm256_maddubs_epi16(bytePairs, minus128), minusTwiceSaturation);
}

// The colour formula with the tone curve computed (ToneFormula). A channel byte c is widened
// with 1 as its high byte, c + 256, which VPMADDUBSW with -128 in both bytes turns into
// -128 * (c + 1) in one instruction; times -2 * saturation, the high half is the
// SaturationWeight (saturation * (c + 1)) >> 8, exactly. The sum of the three widened channels
// is n + 768, and (n + 768) / 3 = g + 256 is again a byte pair (g, 1) for the weight of g.
template <Slope kSlope, int kClamp>
QUARN_AVX2 void adjustRowsByFormula(const FramePicture& frame, const ColorTables& tables,
                                    int saturation) {
    const ToneLanes tone = toneLanes(tables.formula);
    const __m256i minus128 = _mm256_set1_epi8(-128);
    const __m256i minusTwiceSaturation = _mm256_set1_epi16(static_cast<short>(-2 * saturation));
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i offset257 = _mm256_set1_epi16(257);
    const std::int64_t width = frame.width;
    for (std::int64_t y = 0; y < frame.height; ++y) {
        std::uint8_t* p = rowOf(frame, y);
        std::int64_t x = 0;
        for (; x + 32 <= width; x += 32, p += 96) {
            __m256i low[3], high[3], grayLow, grayHigh;
            loadWidened(p, ones, low, high, grayLow, grayHigh);
            // grayLow, grayHigh are g + 256; GrayOffset - 1 = g - SaturationWeight(g) - 1.
            const __m256i offsetLow = _mm256_sub_epi16(
                _mm256_sub_epi16(grayLow, weightOf(grayLow, minus128, minusTwiceSaturation)),
                offset257);
            const __m256i offsetHigh = _mm256_sub_epi16(
                _mm256_sub_epi16(grayHigh, weightOf(grayHigh, minus128, minusTwiceSaturation)),
                offset257);
            __m256i result[3];
            for (int k = 0; k < 3; ++k) {
                const __m256i resultLow = toneOf<kSlope, kClamp>(
                    _mm256_add_epi16(offsetLow, weightOf(low[k], minus128, minusTwiceSaturation)),
                    tone);
                const __m256i resultHigh = toneOf<kSlope, kClamp>(
                    _mm256_add_epi16(offsetHigh, weightOf(high[k], minus128, minusTwiceSaturation)),
                    tone);
                result[k] = _mm256_packus_epi16(resultLow, resultHigh);
            }
            storeChannels(p, result);
        }
        adjustPixelsPortable(p, width - x, tables);
    }
}

// The per-channel case: u = c + channelShift.
template <Slope kSlope, int kClamp>
QUARN_AVX2 void mapBytesByFormula(std::uint8_t* p, std::int64_t count, const ColorTables& tables) {
    const ToneLanes tone = toneLanes(tables.formula);
    const __m256i shift = _mm256_set1_epi16(static_cast<short>(tables.channelShift));
    const __m256i zero = _mm256_setzero_si256();
    std::int64_t i = 0;
    for (; i + 32 <= count; i += 32) {
        auto* at = reinterpret_cast<__m256i*>(p + i);
        const __m256i bytes = _mm256_loadu_si256(at);
        const __m256i low = toneOf<kSlope, kClamp>(
            _mm256_add_epi16(_mm256_unpacklo_epi8(bytes, zero), shift), tone);
        const __m256i high = toneOf<kSlope, kClamp>(
            _mm256_add_epi16(_mm256_unpackhi_epi8(bytes, zero), shift), tone);
        _mm256_storeu_si256(at, _mm256_packus_epi16(low, high));
    }
    for (; i < count; ++i) {
        p[i] = tables.channel[p[i]];
    }
}

template <Slope kSlope, int kClamp>
QUARN_AVX2 void mapRowsByFormula(const FramePicture& frame, const ColorTables& tables) {
    const std::int64_t rowBytes = std::int64_t{frame.width} * 3;
    if (frame.stride == rowBytes) {
        mapBytesByFormula<kSlope, kClamp>(frame.bits, rowBytes * frame.height, tables);
        return;
    }
    for (std::int64_t y = 0; y < frame.height; ++y) {
        mapBytesByFormula<kSlope, kClamp>(rowOf(frame, y), rowBytes, tables);
    }
}

// Calls run<slope, clamps>() for the formula's own variant of a loop.
template <typename Run> void withVariant(const ToneFormula& f, const Run& run) {
    const auto withClamps = [&](auto slope) {
        constexpr Slope kSlope = decltype(slope)::value;
        switch ((f.clampIndex ? kClampIndex : 0) | (f.clampLevel ? kClampLevel : 0)) {
        case 0:
            run.template operator()<kSlope, 0>();
            break;
        case kClampIndex:
            run.template operator()<kSlope, kClampIndex>();
            break;
        case kClampLevel:
            run.template operator()<kSlope, kClampLevel>();
            break;
        default:
            run.template operator()<kSlope, kClampIndex | kClampLevel>();
            break;
        }
    };
    switch (slopeOf(f)) {
    case Slope::Fraction:
        withClamps(std::integral_constant<Slope, Slope::Fraction>{});
        break;
    case Slope::OnePlus:
        withClamps(std::integral_constant<Slope, Slope::OnePlus>{});
        break;
    case Slope::Larger:
        withClamps(std::integral_constant<Slope, Slope::Larger>{});
        break;
    }
}

} // namespace

QUARN_AVX2 void adjustRowsAvx2(const FramePicture& frame, const ColorTables& tables,
                               int saturation) {
    if (!tables.formula.usable || saturation < 0 || saturation > kFormulaMaxSaturation) {
        adjustRowsByLookup(frame, tables, saturation);
        return;
    }
    withVariant(tables.formula, [&]<Slope kSlope, int kClamp>() {
        adjustRowsByFormula<kSlope, kClamp>(frame, tables, saturation);
    });
}

QUARN_AVX2 void mapToneRowsAvx2(const FramePicture& frame, const ColorTables& tables) {
    withVariant(tables.formula, [&]<Slope kSlope, int kClamp>() {
        mapRowsByFormula<kSlope, kClamp>(frame, tables);
    });
}

namespace {

// One pass over the blended span: `op` combines 32 frame bytes with 32 image bytes, or one with
// one for the bytes past a row's last full register.
template <typename Op> QUARN_AVX2 void blendSpan(const BlendSpan& span, const Op& op) {
    for (std::int64_t y = 0; y < span.rows; ++y) {
        std::uint8_t* d = span.frame + y * span.frameStride;
        const std::uint8_t* s = span.image + y * span.imageStride;
        std::int64_t i = 0;
        for (; i + 32 <= span.bytes; i += 32) {
            const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
            const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), op(dv, sv));
        }
        for (; i < span.bytes; ++i) {
            d[i] = op.single(d[i], s[i]);
        }
    }
}

struct AlphaBlend {
    unsigned keep;
    unsigned weight;

    // keep * d + weight * s <= 256 * 255 fits an unsigned 16-bit lane.
    QUARN_AVX2 __m256i operator()(__m256i d, __m256i s) const {
        const __m256i keepLanes = _mm256_set1_epi16(static_cast<short>(keep));
        const __m256i weightLanes = _mm256_set1_epi16(static_cast<short>(weight));
        const __m256i zero = _mm256_setzero_si256();
        const __m256i lo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), keepLanes),
                             _mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), weightLanes)),
            8);
        const __m256i hi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), keepLanes),
                             _mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), weightLanes)),
            8);
        return _mm256_packus_epi16(lo, hi);
    }
    std::uint8_t single(std::uint8_t d, std::uint8_t s) const {
        return static_cast<std::uint8_t>((keep * d + weight * s) >> 8);
    }
};

struct MultiplyBlend {
    QUARN_AVX2 __m256i operator()(__m256i d, __m256i s) const {
        const __m256i reciprocal = _mm256_set1_epi16(static_cast<short>(0x8081));
        const __m256i zero = _mm256_setzero_si256();
        const __m256i lo =
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero));
        const __m256i hi =
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero));
        return _mm256_packus_epi16(_mm256_srli_epi16(_mm256_mulhi_epu16(lo, reciprocal), 7),
                                   _mm256_srli_epi16(_mm256_mulhi_epu16(hi, reciprocal), 7));
    }
    std::uint8_t single(std::uint8_t d, std::uint8_t s) const {
        return static_cast<std::uint8_t>(static_cast<unsigned>(d * s) / 255u);
    }
};

} // namespace

QUARN_AVX2 void blendAlphaAvx2(const BlendSpan& span, unsigned weight) {
    blendSpan(span, AlphaBlend{256 - weight, weight});
}

QUARN_AVX2 void blendMultiplyAvx2(const BlendSpan& span) {
    blendSpan(span, MultiplyBlend{});
}

} // namespace quarn::effects_detail

#endif // QUARN_EFFECTS_X86
