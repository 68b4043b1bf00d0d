// AVX-512 VBMI pixel loops of FrameEffects: VPERMI2B looks up 64 bytes of a 256-entry table at a
// time. They give the same bytes as the portable loops. As in FrameEffectsAvx2.cpp, each function
// carries its target attribute; the dispatcher calls them only after checking the processor.
#include "effects/FrameEffectsKernels.h"

#if QUARN_EFFECTS_X86

#include <immintrin.h>

#include <cstdint>

namespace quarn::effects_detail {
namespace {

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

} // namespace

QUARN_VBMI void mapRowsAvx512(const FramePicture& frame, const ByteTable& table) {
    const VectorTable t = loadVectorTable(table);
    for (std::int64_t y = 0; y < frame.height; ++y) {
        mapBytesVector(rowOf(frame, y), std::int64_t{frame.width} * 3, t);
    }
}

namespace {

// SaturationWeights computed in 16-bit lanes: ((x + 1) << 7) * (2 * saturation) >> 16 equals
// (saturation * (x + 1)) >> 8 exactly for x = 0 ... 255 and saturation = 0 ... 32767.
QUARN_VBMI inline __m512i satWeights(__m512i x, __m512i twiceSaturation) {
    const __m512i scaled = _mm512_slli_epi16(_mm512_add_epi16(x, _mm512_set1_epi16(1)), 7);
    return _mm512_mulhi_epu16(scaled, twiceSaturation);
}

} // namespace

QUARN_VBMI void adjustRowsAvx512(const FramePicture& frame, const ColorTables& tables,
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

} // namespace quarn::effects_detail

#endif // QUARN_EFFECTS_X86
