// The effect routines build 256-entry tables from their parameters (all floating-point work
// happens there) and then make one pass of table lookups over the pixels (the AVX2 colour loops
// compute the tone table's curve from fixed-point constants checked against it). The pixel pass
// exists three times: portable loops here, AVX2 loops (FrameEffectsAvx2.cpp) and AVX-512 VBMI
// loops (FrameEffectsAvx512.cpp); each call takes the best the processor runs. They are kept
// bit-identical; tests run each against a plain transcription of the formulas.
#include "effects/FrameEffects.h"
#include "effects/FrameEffectsKernels.h"
#include "effects/FrameEffectsPaths.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <strings.h>
#include <utility>

namespace quarn {

using effects_detail::adjustPixelsPortable;
using effects_detail::BlendSpan;
using effects_detail::ByteTable;
using effects_detail::ColorTables;
using effects_detail::EffectsPath;
using effects_detail::rowOf;
using effects_detail::ToneFormula;

namespace {

// QUARN_EFFECTS_PATH=portable|avx2 caps the loops of a whole process, so that a benchmark can
// run a program as a processor without AVX-512 (or without AVX2) would.
EffectsPath limitFromEnvironment() {
    const char* value = std::getenv("QUARN_EFFECTS_PATH");
    if (value != nullptr) {
        for (const EffectsPath path : effects_detail::kAllEffectsPaths) {
            if (strcasecmp(value, effects_detail::effectsPathName(path)) == 0) {
                return path;
            }
        }
    }
    return EffectsPath::Avx512Vbmi;
}

std::atomic<EffectsPath> g_pathLimit{limitFromEnvironment()};

bool cpuRuns(EffectsPath path) {
#if QUARN_EFFECTS_X86
    switch (path) {
    case EffectsPath::Portable:
        return true;
    case EffectsPath::Avx2: {
        static const bool has = __builtin_cpu_supports("avx2");
        return has;
    }
    case EffectsPath::Avx512Vbmi: {
        static const bool has = __builtin_cpu_supports("avx512f") &&
                                __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("avx512vbmi");
        return has;
    }
    }
    return false;
#else
    return path == EffectsPath::Portable;
#endif
}

// The best loops this call may use, no better than `best` (what the routine has).
EffectsPath pathFor(EffectsPath best) {
    EffectsPath path = std::min(best, g_pathLimit.load(std::memory_order_relaxed));
    while (path != EffectsPath::Portable && !cpuRuns(path)) {
        path = static_cast<EffectsPath>(static_cast<int>(path) - 1);
    }
    return path;
}

bool isEmpty(const FramePicture& picture) {
    return picture.bits == nullptr || picture.width <= 0 || picture.height <= 0;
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

// The tone formula (see ToneFormula) for this brightness and contrast factor that reproduces
// `tone` for every u in uMin ... uMax, or an unusable one. The factor's fraction is tried at its
// nearest 1/32768 and the neighbours of that, with and without the clamps (the loop goes without
// them when the curve allows).
ToneFormula fitToneFormula(int brightness, double k, const ByteTable& tone, std::int32_t uMin,
                           std::int32_t uMax) {
    ToneFormula formula;
    if (brightness < -8192 || brightness > 8191 || !(k >= 0.0) || k >= 32767.0) {
        return formula;
    }
    formula.brightnessTimes4 = static_cast<std::int16_t>(4 * brightness);
    double whole = std::floor(k);
    std::int64_t nearest = std::llround((k - whole) * 32768.0);
    if (nearest == 32768) {
        whole += 1.0;
        nearest = 0;
    }
    formula.slopeWhole = static_cast<std::int16_t>(whole);
    const auto reproducesTable = [&](std::int32_t from, std::int32_t to) {
        for (std::int32_t u = from; u <= to; ++u) {
            if (toneByFormula(formula, u) != tone[std::clamp<std::int32_t>(u + 1, 0, 255)]) {
                return false;
            }
        }
        return true;
    };
    // Cheapest first: each clamp costs two instructions a lane.
    for (const auto& [clampIndex, clampLevel] :
         {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
        // Without the clamp of the index, u * 64 must stay a 16-bit value.
        if (!clampIndex && (uMin < -512 || uMax > 511)) {
            continue;
        }
        formula.clampIndex = clampIndex;
        formula.clampLevel = clampLevel;
        // With the clamp, a u outside -1 ... 254 gives what its end of that range gives.
        const std::int32_t from = clampIndex ? std::clamp(uMin, -1, 254) : uMin;
        const std::int32_t to = clampIndex ? std::clamp(uMax, -1, 254) : uMax;
        for (const int step : {0, -1, 1, -2, 2}) {
            const std::int64_t fraction = nearest + step;
            if (fraction < 0 || fraction > 32767) {
                continue;
            }
            formula.slopeFraction = static_cast<std::int16_t>(fraction);
            if (reproducesTable(from, to)) {
                formula.usable = true;
                return formula;
            }
        }
    }
    formula.usable = false;
    return formula;
}

} // namespace

void effects_detail::buildColorTables(int brightness, int contrast, int saturation, bool fitFormula,
                                      ColorTables& tables) {
    tables.formula = ToneFormula{};
    tables.channelShift = 0;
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
        // Saturation 255 and 256 shift every level by one constant: index = c + shift + 1.
        const std::int32_t shift = tables.gray[0] + tables.sat[0] - 1;
        bool shifted = true;
        for (int c = 0; c < 256; ++c) {
            shifted = shifted && tables.gray[0] + tables.sat[c] - 1 == c + shift;
        }
        if (shifted && fitFormula) {
            tables.channelShift = shift;
            tables.formula = fitToneFormula(brightness, k, tables.tone, shift, 255 + shift);
        }
        return;
    }
    if (fitFormula && saturation >= 0 && saturation <= effects_detail::kFormulaMaxSaturation) {
        // Every u = GrayOffset - 1 + SaturationWeight; the weights grow with the level.
        const auto [grayMin, grayMax] = std::minmax_element(tables.gray.begin(), tables.gray.end());
        tables.formula = fitToneFormula(brightness, k, tables.tone, *grayMin - 1 + tables.sat[0],
                                        *grayMax - 1 + tables.sat[255]);
    }
}

namespace {

// ---------------------------------------------------------------------------------------------
// Portable pixel loops

void mapBytesPortable(std::uint8_t* p, std::int64_t count, const ByteTable& table) {
    for (std::int64_t i = 0; i < count; ++i) {
        p[i] = table[p[i]];
    }
}

} // namespace

void effects_detail::adjustPixelsPortable(std::uint8_t* p, std::int64_t pixels,
                                          const ColorTables& t) {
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

std::uint8_t effects_detail::toneByFormula(const ToneFormula& formula, int u) {
    // The lanes wrap around at 16 bits; so does every step here.
    const auto lane = [](std::int64_t v) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
    };
    const std::int16_t index = lane(formula.clampIndex ? std::clamp(u, -1, 254) : u);
    const std::int16_t h = lane((std::int32_t{lane(index * 64)} * formula.brightnessTimes4) >> 16);
    const std::int16_t d =
        formula.clampLevel ? std::clamp<std::int16_t>(lane(h - 169), -170, 85) : lane(h - 169);
    const std::int16_t rounded = lane((((std::int32_t{d} * formula.slopeFraction) >> 14) + 1) >> 1);
    const std::int16_t r = lane(rounded + lane(std::int32_t{d} * formula.slopeWhole) + 170);
    return static_cast<std::uint8_t>(std::clamp<std::int16_t>(r, 0, 255));
}

namespace {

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

void mapRows(const FramePicture& frame, const ByteTable& table) {
    switch (pathFor(EffectsPath::Avx512Vbmi)) {
#if QUARN_EFFECTS_X86
    case EffectsPath::Avx512Vbmi:
        effects_detail::mapRowsAvx512(frame, table);
        return;
    case EffectsPath::Avx2:
        effects_detail::mapRowsAvx2(frame, table);
        return;
#endif
    default:
        break;
    }
    for (std::int64_t y = 0; y < frame.height; ++y) {
        mapBytesPortable(rowOf(frame, y), std::int64_t{frame.width} * 3, table);
    }
}

void blendPortable(const BlendSpan& span, unsigned weight, int mode) {
    const unsigned keep = 256 - weight;
    for (std::int64_t y = 0; y < span.rows; ++y) {
        std::uint8_t* d = span.frame + y * span.frameStride;
        const std::uint8_t* s = span.image + y * span.imageStride;
        if (mode == bmAlphaBlend) {
            for (std::int64_t i = 0; i < span.bytes; ++i) {
                d[i] = static_cast<std::uint8_t>((keep * d[i] + weight * s[i]) >> 8);
            }
        } else {
            for (std::int64_t i = 0; i < span.bytes; ++i) {
                d[i] = static_cast<std::uint8_t>(static_cast<unsigned>(d[i] * s[i]) / 255u);
            }
        }
    }
}

// Every pixel by its own opacity; the three bytes of a pixel share its mask byte.
void blendMasked(const BlendSpan& span, const std::uint8_t* mask, std::int64_t maskStride,
                 unsigned weight, int mode) {
    for (std::int64_t y = 0; y < span.rows; ++y) {
        std::uint8_t* d = span.frame + y * span.frameStride;
        const std::uint8_t* s = span.image + y * span.imageStride;
        const std::uint8_t* o = mask + y * maskStride;
        for (std::int64_t i = 0; i < span.bytes; ++i) {
            const unsigned opacity = o[i / 3];
            if (mode == bmAlphaBlend) {
                const unsigned w = (weight * opacity + 127) / 255;
                d[i] = static_cast<std::uint8_t>(((256 - w) * d[i] + w * s[i]) >> 8);
            } else {
                const unsigned m = static_cast<unsigned>(d[i] * s[i]) / 255u;
                d[i] =
                    static_cast<std::uint8_t>((m * opacity + d[i] * (255 - opacity) + 127) / 255);
            }
        }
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
    const EffectsPath path = pathFor(EffectsPath::Avx512Vbmi);
    ColorTables tables;
    effects_detail::buildColorTables(brightness, contrast, saturation, path == EffectsPath::Avx2,
                                     tables);
    if (tables.perChannel) {
#if QUARN_EFFECTS_X86
        if (path == EffectsPath::Avx2 && tables.formula.usable) {
            effects_detail::mapToneRowsAvx2(frame, tables);
            return;
        }
#endif
        mapRows(frame, tables.channel);
        return;
    }
#if QUARN_EFFECTS_X86
    // The 16-bit lanes of the vector loops hold every intermediate exactly in this range.
    if (saturation >= 0 && saturation <= effects_detail::kVectorMaxSaturation) {
        switch (path) {
        case EffectsPath::Avx512Vbmi:
            effects_detail::adjustRowsAvx512(frame, tables, saturation);
            return;
        case EffectsPath::Avx2:
            effects_detail::adjustRowsAvx2(frame, tables, saturation);
            return;
        default:
            break;
        }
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
                int mode, const OpacityMask* opacity) {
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
    // alpha beyond 0 ... 256 would leave the byte range; the editor offers 0 ... 255.
    const unsigned weight = static_cast<unsigned>(std::clamp(alpha, 0, 256));
    const BlendSpan span{rowOf(frame, top + firstRow) + (left + firstCol) * 3,
                         rowOf(image, firstRow) + firstCol * 3,
                         frame.stride,
                         image.stride,
                         rows - firstRow,
                         (cols - firstCol) * 3};
    if (opacity) {
        // Watermarks with transparent parts are small: the plain loop serves them.
        blendMasked(span, opacity->bits + firstRow * opacity->stride + firstCol, opacity->stride,
                    weight, mode);
        return;
    }
#if QUARN_EFFECTS_X86
    // Blending has no AVX-512 loops: a watermark covers a small part of the frame.
    if (pathFor(EffectsPath::Avx2) == EffectsPath::Avx2) {
        if (mode == bmAlphaBlend) {
            effects_detail::blendAlphaAvx2(span, weight);
        } else {
            effects_detail::blendMultiplyAvx2(span);
        }
        return;
    }
#endif
    blendPortable(span, weight, mode);
}

namespace effects_detail {

bool effectsPathAvailable(EffectsPath path) {
    return cpuRuns(path);
}

const char* effectsPathName(EffectsPath path) {
    switch (path) {
    case EffectsPath::Portable:
        return "Portable";
    case EffectsPath::Avx2:
        return "AVX2";
    case EffectsPath::Avx512Vbmi:
        return "AVX512VBMI";
    }
    return "?";
}

void setEffectsPathLimit(EffectsPath best) {
    g_pathLimit.store(best, std::memory_order_relaxed);
}

} // namespace effects_detail
} // namespace quarn
