// The effect routines build 256-entry tables from their parameters (all floating-point work
// happens there) and then make one pass of table lookups over the pixels. The pixel pass exists
// twice: portable loops, and AVX-512 VBMI loops that look up 64 bytes at a time with VPERMI2B.
// The two are kept bit-identical; tests run both against a plain transcription of the formulas.
#include "effects/FrameEffects.h"
#include "effects/FrameEffectsPaths.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define QUARN_EFFECTS_X86 1
#include <immintrin.h>
#else
#define QUARN_EFFECTS_X86 0
#endif

namespace quarn {
namespace {

using ByteTable = std::array<std::uint8_t, 256>;

std::atomic<bool> g_vectorAllowed{true};

bool cpuHasVectorPaths() {
#if QUARN_EFFECTS_X86
    static const bool has = __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
#else
    return false;
#endif
}

bool useVectorPaths() {
    return g_vectorAllowed.load(std::memory_order_relaxed) && cpuHasVectorPaths();
}

bool isEmpty(const FramePicture& picture) {
    return picture.bits == nullptr || picture.width <= 0 || picture.height <= 0;
}

std::uint8_t* rowOf(const FramePicture& picture, std::int64_t y) {
    return picture.bits + static_cast<std::ptrdiff_t>(y) * picture.stride;
}

// Clamps an already rounded real number to 0 ... 255; NaN gives 0.
std::uint8_t clampToByte(double value) {
    if (!(value > 0.0)) {
        return 0;
    }
    if (value > 255.0) {
        return 255;
    }
    return static_cast<std::uint8_t>(value);
}

// Rounds to nearest, ties to even (the default rounding mode), and keeps the result where a
// 64-bit product with 255 cannot overflow; NaN gives 0. Inside the real parameter range the
// bounds are never reached.
std::int64_t roundToInt64(double value) {
    constexpr double limit = 9007199254740992.0; // 2^53
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::nearbyint(std::clamp(value, -limit, limit)));
}

// ---------------------------------------------------------------------------------------------
// Tables

void buildExposureTable(float exposure, ByteTable& table) {
    const double x = exposure;
    for (int i = 0; i < 256; ++i) {
        const double t = (static_cast<double>(i) / -128.0) * (x / 128.0);
        const std::int64_t e = roundToInt64(256.0 * (1.0 - std::exp(t)));
        std::int64_t v;
        if (x >= 0.0) {
            v = i + ((e * (255 - i)) >> 8);
        } else {
            v = i - (((-e) * (255 - i)) >> 8);
        }
        table[i] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
    }
}

struct ColorTables {
    ByteTable tone;                     // ToneTable
    std::array<std::int16_t, 256> sat;  // SaturationWeights
    std::array<std::int32_t, 768> gray; // GrayOffsets, indexed by c0 + c1 + c2
    bool perChannel = false;            // the result of a channel ignores the other two
    ByteTable channel;                  // valid when perChannel: new value of a channel
};

void buildColorTables(int brightness, int contrast, int saturation, ColorTables& tables) {
    if (contrast == 100) {
        contrast = 99; // 100 would divide by the cosine of a right angle
    }
    double k;
    if (contrast > 0) {
        k = 1.0 / std::cos(contrast * 0.015707963267948966);
    } else {
        k = std::cos(contrast * 0.015708);
    }
    ByteTable contrastTable;
    for (int i = 0; i < 256; ++i) {
        contrastTable[i] = clampToByte(std::nearbyint(static_cast<double>(i - 170) * k + 170.0));
    }
    for (int j = 0; j < 256; ++j) {
        // Truncating division, as the 32-bit original; 64 bits only so that no brightness
        // outside 0 ... 512 can overflow.
        const std::int64_t q = (static_cast<std::int64_t>(brightness) * (j - 1) + 256) / 256;
        tables.tone[j] = contrastTable[std::clamp<std::int64_t>(q, 0, 255)];
    }
    for (int i = 0; i < 256; ++i) {
        tables.sat[i] =
            static_cast<std::int16_t>((static_cast<std::int64_t>(saturation) * (i + 1)) >> 8);
    }
    for (int n = 0; n < 768; ++n) {
        const int g = n / 3;
        tables.gray[n] = g - tables.sat[g];
    }

    // With saturation 255 or 256 (and contrast -100, where every level maps alike) a channel's
    // result does not depend on the pixel's grey level: one byte table then does the whole work.
    const bool grayConstant =
        std::all_of(tables.gray.begin(), tables.gray.begin() + 766,
                    [&](std::int32_t offset) { return offset == tables.gray[0]; });
    const bool toneConstant = std::all_of(tables.tone.begin(), tables.tone.end(),
                                          [&](std::uint8_t v) { return v == tables.tone[0]; });
    tables.perChannel = grayConstant || toneConstant;
    if (tables.perChannel) {
        for (int c = 0; c < 256; ++c) {
            const std::int32_t index = tables.gray[0] + tables.sat[c];
            tables.channel[c] = tables.tone[std::clamp<std::int32_t>(index, 0, 255)];
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Portable pixel loops

void mapBytesPortable(std::uint8_t* p, std::int64_t count, const ByteTable& table) {
    for (std::int64_t i = 0; i < count; ++i) {
        p[i] = table[p[i]];
    }
}

void adjustPixelsPortable(std::uint8_t* p, std::int64_t pixels, const ColorTables& t) {
    for (std::int64_t x = 0; x < pixels; ++x, p += 3) {
        const int c0 = p[0];
        const int c1 = p[1];
        const int c2 = p[2];
        const std::int32_t offset = t.gray[c0 + c1 + c2];
        p[0] = t.tone[std::clamp<std::int32_t>(offset + t.sat[c0], 0, 255)];
        p[1] = t.tone[std::clamp<std::int32_t>(offset + t.sat[c1], 0, 255)];
        p[2] = t.tone[std::clamp<std::int32_t>(offset + t.sat[c2], 0, 255)];
    }
}

// n / 3 for n = 0 ... 765 as a 16-bit high multiply: floor(n * 21846 / 65536).
constexpr bool thirdByMultiplyIsExact() {
    for (unsigned n = 0; n <= 765; ++n) {
        if ((n * 21846u) >> 16 != n / 3) {
            return false;
        }
    }
    return true;
}
static_assert(thirdByMultiplyIsExact());

// For large frames the portable loop first resolves the grey level and the tone curve into one
// table per grey level (64 KiB on the stack, built once per call), so that a channel costs one
// lookup. Smaller pictures (previews) would spend more on the table than they save.
constexpr std::int64_t kGrayRowsMinPixels = 1 << 17;

void adjustRowsByGrayLevel(const FramePicture& frame, const ColorTables& t) {
    std::array<std::uint8_t, 256 * 256> byGray;
    for (int g = 0; g < 256; ++g) {
        std::uint8_t* row = byGray.data() + g * 256;
        const std::int32_t offset = t.gray[3 * g];
        for (int c = 0; c < 256; ++c) {
            row[c] = t.tone[std::clamp<std::int32_t>(offset + t.sat[c], 0, 255)];
        }
    }
    for (std::int64_t y = 0; y < frame.height; ++y) {
        std::uint8_t* p = rowOf(frame, y);
        for (std::int64_t x = 0; x < frame.width; ++x, p += 3) {
            const unsigned c0 = p[0];
            const unsigned c1 = p[1];
            const unsigned c2 = p[2];
            // (n * 21846) >> 16 is n / 3 for every n up to 765.
            const std::uint8_t* row = byGray.data() + (((c0 + c1 + c2) * 21846u) >> 16) * 256;
            p[0] = row[c0];
            p[1] = row[c1];
            p[2] = row[c2];
        }
    }
}

// ---------------------------------------------------------------------------------------------
// AVX-512 VBMI pixel loops

#if QUARN_EFFECTS_X86
#define QUARN_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Byte shuffles between three registers of packed pixels (192 bytes, 64 pixels) and three
// registers holding one channel each.
struct ShuffleIndices {
    alignas(64) std::uint8_t fromAB[3][64]; // channel k, pixel j: byte 3j+k from A:B
    alignas(64) std::uint8_t fromC[3][64];  // ... or from C when 3j+k >= 128
    std::uint64_t useC[3];
    alignas(64) std::uint8_t from01[3][64]; // packed register r, byte i: from channel 0:1
    alignas(64) std::uint8_t from2[3][64];  // ... or from channel 2
    std::uint64_t use2[3];
};

constexpr ShuffleIndices makeShuffleIndices() {
    ShuffleIndices s{};
    for (int k = 0; k < 3; ++k) {
        s.useC[k] = 0;
        for (int j = 0; j < 64; ++j) {
            const int source = 3 * j + k;
            if (source < 128) {
                s.fromAB[k][j] = static_cast<std::uint8_t>(source);
            } else {
                s.fromC[k][j] = static_cast<std::uint8_t>(source - 128);
                s.useC[k] |= std::uint64_t{1} << j;
            }
        }
    }
    for (int r = 0; r < 3; ++r) {
        s.use2[r] = 0;
        for (int i = 0; i < 64; ++i) {
            const int position = 64 * r + i;
            const int pixel = position / 3;
            const int channel = position % 3;
            if (channel == 2) {
                s.from2[r][i] = static_cast<std::uint8_t>(pixel);
                s.use2[r] |= std::uint64_t{1} << i;
            } else {
                s.from01[r][i] = static_cast<std::uint8_t>(pixel + 64 * channel);
            }
        }
    }
    return s;
}

constexpr ShuffleIndices kShuffle = makeShuffleIndices();

struct VectorTable {
    __m512i part[4];
};

QUARN_VBMI VectorTable loadVectorTable(const ByteTable& table) {
    VectorTable v;
    for (int i = 0; i < 4; ++i) {
        v.part[i] = _mm512_loadu_si512(table.data() + 64 * i);
    }
    return v;
}

QUARN_VBMI inline __m512i lookup(const VectorTable& t, __m512i index) {
    const __m512i low = _mm512_permutex2var_epi8(t.part[0], index, t.part[1]);
    const __m512i high = _mm512_permutex2var_epi8(t.part[2], index, t.part[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

QUARN_VBMI void mapBytesVector(std::uint8_t* p, std::int64_t count, const VectorTable& t) {
    std::int64_t i = 0;
    for (; i + 64 <= count; i += 64) {
        _mm512_storeu_si512(p + i, lookup(t, _mm512_loadu_si512(p + i)));
    }
    if (i < count) {
        const __mmask64 mask = (std::uint64_t{1} << (count - i)) - 1;
        const __m512i bytes = _mm512_maskz_loadu_epi8(mask, p + i);
        _mm512_mask_storeu_epi8(p + i, mask, lookup(t, bytes));
    }
}

QUARN_VBMI void mapRowsVector(const FramePicture& frame, const ByteTable& table) {
    const VectorTable t = loadVectorTable(table);
    for (std::int64_t y = 0; y < frame.height; ++y) {
        mapBytesVector(rowOf(frame, y), std::int64_t{frame.width} * 3, t);
    }
}

// SaturationWeights computed in 16-bit lanes: ((x + 1) << 7) * (2 * saturation) >> 16 equals
// (saturation * (x + 1)) >> 8 exactly for x = 0 ... 255 and saturation = 0 ... 32767.
QUARN_VBMI inline __m512i satWeights(__m512i x, __m512i twiceSaturation) {
    const __m512i scaled = _mm512_slli_epi16(_mm512_add_epi16(x, _mm512_set1_epi16(1)), 7);
    return _mm512_mulhi_epu16(scaled, twiceSaturation);
}

QUARN_VBMI void adjustRowsVector(const FramePicture& frame, const ColorTables& tables,
                                 int saturation) {
    const VectorTable tone = loadVectorTable(tables.tone);
    const __m512i twiceSaturation = _mm512_set1_epi16(static_cast<short>(2 * saturation));
    const __m512i third = _mm512_set1_epi16(21846);
    const __m512i zero = _mm512_setzero_si512();
    __m512i fromAB[3], fromC[3], from01[3], from2[3];
    for (int k = 0; k < 3; ++k) {
        fromAB[k] = _mm512_load_si512(kShuffle.fromAB[k]);
        fromC[k] = _mm512_load_si512(kShuffle.fromC[k]);
        from01[k] = _mm512_load_si512(kShuffle.from01[k]);
        from2[k] = _mm512_load_si512(kShuffle.from2[k]);
    }
    const std::int64_t width = frame.width;
    for (std::int64_t y = 0; y < frame.height; ++y) {
        std::uint8_t* p = rowOf(frame, y);
        std::int64_t x = 0;
        for (; x + 64 <= width; x += 64, p += 192) {
            const __m512i a = _mm512_loadu_si512(p);
            const __m512i b = _mm512_loadu_si512(p + 64);
            const __m512i c = _mm512_loadu_si512(p + 128);
            __m512i channel[3];
            __m512i low[3], high[3];
            for (int k = 0; k < 3; ++k) {
                channel[k] = _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(a, fromAB[k], b),
                                                          kShuffle.useC[k], fromC[k], c);
                // Widening within 128-bit lanes; packus_epi16 below restores the byte order.
                low[k] = _mm512_unpacklo_epi8(channel[k], zero);
                high[k] = _mm512_unpackhi_epi8(channel[k], zero);
            }
            const __m512i grayLow = _mm512_mulhi_epu16(
                _mm512_add_epi16(_mm512_add_epi16(low[0], low[1]), low[2]), third);
            const __m512i grayHigh = _mm512_mulhi_epu16(
                _mm512_add_epi16(_mm512_add_epi16(high[0], high[1]), high[2]), third);
            const __m512i offsetLow =
                _mm512_sub_epi16(grayLow, satWeights(grayLow, twiceSaturation));
            const __m512i offsetHigh =
                _mm512_sub_epi16(grayHigh, satWeights(grayHigh, twiceSaturation));
            __m512i result[3];
            for (int k = 0; k < 3; ++k) {
                // Saturating add keeps the sign of the true sum; packus then clamps the
                // signed 16-bit index to 0 ... 255.
                const __m512i indexLow =
                    _mm512_adds_epi16(offsetLow, satWeights(low[k], twiceSaturation));
                const __m512i indexHigh =
                    _mm512_adds_epi16(offsetHigh, satWeights(high[k], twiceSaturation));
                const __m512i index = _mm512_packus_epi16(indexLow, indexHigh);
                result[k] = lookup(tone, index);
            }
            std::uint8_t* out[3] = {p, p + 64, p + 128};
            for (int r = 0; r < 3; ++r) {
                const __m512i packed = _mm512_mask_permutexvar_epi8(
                    _mm512_permutex2var_epi8(result[0], from01[r], result[1]), kShuffle.use2[r],
                    from2[r], result[2]);
                _mm512_storeu_si512(out[r], packed);
            }
        }
        adjustPixelsPortable(p, width - x, tables);
    }
}
#endif // QUARN_EFFECTS_X86

void mapRows(const FramePicture& frame, const ByteTable& table) {
#if QUARN_EFFECTS_X86
    if (useVectorPaths()) {
        mapRowsVector(frame, table);
        return;
    }
#endif
    for (std::int64_t y = 0; y < frame.height; ++y) {
        mapBytesPortable(rowOf(frame, y), std::int64_t{frame.width} * 3, table);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

void ApplyExposure(const FramePicture& frame, float exposure) {
    if (isEmpty(frame)) {
        return;
    }
    ByteTable table;
    buildExposureTable(exposure, table);
    mapRows(frame, table);
}

void ApplyColorAdjust(const FramePicture& frame, int brightness, int contrast, int saturation) {
    if (isEmpty(frame)) {
        return;
    }
    ColorTables tables;
    buildColorTables(brightness, contrast, saturation, tables);
    if (tables.perChannel) {
        mapRows(frame, tables.channel);
        return;
    }
#if QUARN_EFFECTS_X86
    // The 16-bit lanes of the vector loop hold every intermediate exactly in this range.
    if (useVectorPaths() && saturation >= 0 && saturation <= 32767) {
        adjustRowsVector(frame, tables, saturation);
        return;
    }
#endif
    if (std::int64_t{frame.width} * frame.height >= kGrayRowsMinPixels) {
        adjustRowsByGrayLevel(frame, tables);
        return;
    }
    for (std::int64_t y = 0; y < frame.height; ++y) {
        adjustPixelsPortable(rowOf(frame, y), frame.width, tables);
    }
}

void BlendImage(const FramePicture& frame, const FramePicture& image, int left, int top, int alpha,
                int mode) {
    if (isEmpty(frame) || isEmpty(image)) {
        return;
    }
    // The image keeps its own size and is cut where it leaves the frame. Callers place it at
    // 0 ... 100 per cent of the frame, so only the right and bottom edges matter for them; a
    // negative position is cut at the left and top as well instead of writing outside the frame.
    const std::int64_t cols = std::min<std::int64_t>(image.width, std::int64_t{frame.width} - left);
    const std::int64_t rows =
        std::min<std::int64_t>(image.height, std::int64_t{frame.height} - top);
    const std::int64_t firstCol = std::max<std::int64_t>(0, -std::int64_t{left});
    const std::int64_t firstRow = std::max<std::int64_t>(0, -std::int64_t{top});
    if (cols <= firstCol || rows <= firstRow) {
        return;
    }
    const std::int64_t bytes = (cols - firstCol) * 3;
    // alpha beyond 0 ... 256 would leave the byte range; the editor offers 0 ... 255.
    const unsigned weight = static_cast<unsigned>(std::clamp(alpha, 0, 256));
    const unsigned keep = 256 - weight;
    for (std::int64_t y = firstRow; y < rows; ++y) {
        std::uint8_t* d = rowOf(frame, top + y) + (left + firstCol) * 3;
        const std::uint8_t* s = rowOf(image, y) + firstCol * 3;
        if (mode == bmAlphaBlend) {
            for (std::int64_t i = 0; i < bytes; ++i) {
                d[i] = static_cast<std::uint8_t>((keep * d[i] + weight * s[i]) >> 8);
            }
        } else {
            for (std::int64_t i = 0; i < bytes; ++i) {
                d[i] = static_cast<std::uint8_t>(static_cast<unsigned>(d[i] * s[i]) / 255u);
            }
        }
    }
}

namespace effects_detail {

bool vectorPathsAvailable() {
    return cpuHasVectorPaths();
}

void setVectorPathsEnabled(bool enabled) {
    g_vectorAllowed.store(enabled, std::memory_order_relaxed);
}

} // namespace effects_detail
} // namespace quarn
