// The effect routines against the documented reference values and against a plain, slow
// transcription of the formulas (in long double, so that a precision fault in the fast tables
// shows up too). Every test runs once for each set of pixel loops (portable, AVX2, AVX-512 VBMI)
// this processor can execute.
#include "effects/FrameEffects.h"
#include "EffectsTestPictures.h"
#include "effects/FrameEffectsKernels.h"
#include "effects/FrameEffectsPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace quarn {
namespace {

using test::Picture;

// ---------------------------------------------------------------------------------------------
// Plain transcription of the formulas, one pixel at a time.

std::array<int, 256> referenceExposureTable(int exposure) {
    std::array<int, 256> table{};
    const long double x = exposure;
    for (int i = 0; i < 256; ++i) {
        const long double t = (i / -128.0L) * (x / 128.0L);
        const long long e = std::llrint(std::nearbyint(256.0L * (1.0L - std::exp(t))));
        long long v;
        if (x >= 0) {
            v = i + static_cast<long long>(
                        std::floor(static_cast<long double>(e) * (255 - i) / 256.0L));
        } else {
            v = i - static_cast<long long>(
                        std::floor(static_cast<long double>(-e) * (255 - i) / 256.0L));
        }
        table[i] = static_cast<int>(std::clamp(v, 0LL, 255LL));
    }
    return table;
}

struct ReferenceColor {
    std::array<int, 256> tone{};
    std::array<int, 256> sat{};
    std::array<int, 768> gray{};

    ReferenceColor(int brightness, int contrast, int saturation) {
        if (contrast == 100) {
            contrast = 99;
        }
        long double k;
        if (contrast > 0) {
            k = 1.0L / std::cos(contrast * (3.14159265358979323846264338327950288L / 200.0L));
        } else {
            k = std::cos(contrast * 0.015708L);
        }
        std::array<int, 256> contrastTable{};
        for (int i = 0; i < 256; ++i) {
            const long double v = std::nearbyint((i - 170) * k + 170);
            contrastTable[i] = static_cast<int>(std::clamp(v, 0.0L, 255.0L));
        }
        for (int j = 0; j < 256; ++j) {
            const int q = (brightness * (j - 1) + 256) / 256;
            tone[j] = contrastTable[std::clamp(q, 0, 255)];
        }
        for (int i = 0; i < 256; ++i) {
            sat[i] = static_cast<std::int16_t>((saturation * (i + 1)) >> 8);
        }
        for (int n = 0; n < 768; ++n) {
            gray[n] = n / 3 - sat[n / 3];
        }
    }

    void apply(std::uint8_t* p) const {
        const int n = p[0] + p[1] + p[2];
        int out[3];
        for (int c = 0; c < 3; ++c) {
            out[c] = tone[std::clamp(gray[n] + sat[p[c]], 0, 255)];
        }
        for (int c = 0; c < 3; ++c) {
            p[c] = static_cast<std::uint8_t>(out[c]);
        }
    }
};

void referenceColorAdjust(Picture& picture, int brightness, int contrast, int saturation) {
    const ReferenceColor tables(brightness, contrast, saturation);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            tables.apply(picture.pixel(x, y));
        }
    }
}

// A grey ramp, 0 ... 255 from left to right, some rows high: a grey pixel (j, j, j) comes out as
// ToneTable[j] whatever the saturation, and as ExposureTable[j].
Picture greyRamp(int rows = 3) {
    Picture picture(256, rows);
    for (int y = 0; y < rows; ++y) {
        for (int j = 0; j < 256; ++j) {
            std::fill_n(picture.pixel(j, y), 3, static_cast<std::uint8_t>(j));
        }
    }
    return picture;
}

// ---------------------------------------------------------------------------------------------

using effects_detail::EffectsPath;

class FrameEffects : public ::testing::TestWithParam<EffectsPath> {
protected:
    void SetUp() override {
        if (!effects_detail::effectsPathAvailable(GetParam())) {
            GTEST_SKIP() << "this processor cannot run the "
                         << effects_detail::effectsPathName(GetParam()) << " loops";
        }
        effects_detail::setEffectsPathLimit(GetParam());
    }
    void TearDown() override { effects_detail::setEffectsPathLimit(EffectsPath::Avx512Vbmi); }
};

std::string pathName(const ::testing::TestParamInfo<EffectsPath>& info) {
    return effects_detail::effectsPathName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Paths, FrameEffects, ::testing::ValuesIn(effects_detail::kAllEffectsPaths),
                         pathName);

struct ToneCase {
    int brightness;
    int contrast;
    std::array<int, 8> values; // at levels 0, 1, 2, 64, 128, 170, 200, 255
};

TEST_P(FrameEffects, ToneTableMatchesReferenceValues) {
    const ToneCase cases[] = {
        {256, 0, {0, 1, 2, 64, 128, 170, 200, 255}},
        {255, 0, {0, 1, 1, 63, 127, 169, 199, 254}},
        {512, 0, {0, 1, 3, 127, 255, 255, 255, 255}},
        {128, 0, {0, 1, 1, 32, 64, 85, 100, 128}},
        {256, 50, {0, 0, 0, 20, 111, 170, 212, 255}},
        {256, -50, {50, 50, 51, 95, 140, 170, 191, 230}},
        {256, 99, {0, 0, 0, 0, 0, 170, 255, 255}},
        {256, 100, {0, 0, 0, 0, 0, 170, 255, 255}},
        {256, -100, {170, 170, 170, 170, 170, 170, 170, 170}},
    };
    const int levels[8] = {0, 1, 2, 64, 128, 170, 200, 255};
    // Saturation 256 takes the one-table loop, 0 and 512 the full per-pixel loop; on grey
    // pixels all three show the tone table itself.
    for (const int saturation : {256, 0, 512}) {
        for (const ToneCase& c : cases) {
            Picture picture = greyRamp();
            ApplyColorAdjust(picture.view(), c.brightness, c.contrast, saturation);
            for (int i = 0; i < 8; ++i) {
                for (int y = 0; y < picture.height; ++y) {
                    const std::uint8_t* p = picture.pixel(levels[i], y);
                    EXPECT_EQ(p[0], c.values[i])
                        << "brightness " << c.brightness << " contrast " << c.contrast
                        << " saturation " << saturation << " level " << levels[i];
                    EXPECT_EQ(p[1], p[0]);
                    EXPECT_EQ(p[2], p[0]);
                }
            }
        }
    }
}

struct PixelCase {
    int brightness;
    int contrast;
    int saturation;
    std::array<int, 3> expected;
};

TEST_P(FrameEffects, ColorAdjustOfReferencePixel) {
    const PixelCase cases[] = {
        {256, 0, 0, {103, 103, 103}},  {256, 0, 512, {0, 97, 255}},
        {255, 0, 255, {9, 99, 199}},   {256, 0, 256, {10, 100, 200}},
        {256, 0, 255, {10, 100, 200}}, {256, -100, 512, {170, 170, 170}},
    };
    for (const PixelCase& c : cases) {
        // 130 pixels: two full vector blocks and a tail of two.
        Picture picture(130, 2);
        picture.fill(10, 100, 200);
        ApplyColorAdjust(picture.view(), c.brightness, c.contrast, c.saturation);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const std::uint8_t* p = picture.pixel(x, y);
                ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), c.expected)
                    << "brightness " << c.brightness << " contrast " << c.contrast << " saturation "
                    << c.saturation << " at " << x << "," << y;
            }
        }
        EXPECT_TRUE(picture.paddingIntact());
    }
}

TEST_P(FrameEffects, ColorAdjustIdentitiesAndDocumentedShifts) {
    Picture original(131, 9);
    original.randomize(7);

    for (const int saturation : {256, 255}) {
        Picture picture = original;
        ApplyColorAdjust(picture.view(), 256, 0, saturation);
        EXPECT_EQ(picture.bytes, original.bytes) << "saturation " << saturation;
    }

    // The default brightness 255 lowers every level of 2 or more by one.
    Picture lowered = original;
    ApplyColorAdjust(lowered.view(), 255, 0, 255);
    for (int y = 0; y < original.height; ++y) {
        for (int x = 0; x < 3 * original.width; ++x) {
            const int before = original.at(y, x);
            ASSERT_EQ(lowered.at(y, x), before >= 2 ? before - 1 : before);
        }
    }

    Picture at99 = original;
    Picture at100 = original;
    ApplyColorAdjust(at99.view(), 300, 99, 100);
    ApplyColorAdjust(at100.view(), 300, 100, 100);
    EXPECT_EQ(at99.bytes, at100.bytes);

    for (const int saturation : {0, 256, 512}) {
        Picture flat = original;
        ApplyColorAdjust(flat.view(), 400, -100, saturation);
        for (int y = 0; y < flat.height; ++y) {
            for (int x = 0; x < 3 * flat.width; ++x) {
                ASSERT_EQ(flat.at(y, x), 170);
            }
        }
        EXPECT_TRUE(flat.paddingIntact());
    }

    Picture grey = original;
    ApplyColorAdjust(grey.view(), 256, 0, 0);
    for (int y = 0; y < grey.height; ++y) {
        for (int x = 0; x < grey.width; ++x) {
            const std::uint8_t* before = original.pixel(x, y);
            const int level = (before[0] + before[1] + before[2]) / 3;
            const std::uint8_t* after = grey.pixel(x, y);
            ASSERT_EQ((std::array<int, 3>{after[0], after[1], after[2]}),
                      (std::array<int, 3>{level, level, level}));
        }
    }
}

// Random pictures of widths around the 64-pixel blocks of the vector loop, over a grid of
// parameters that covers both ends of every range and the values around the identities.
TEST_P(FrameEffects, ColorAdjustMatchesFormulaOverParameterGrid) {
    const int widths[] = {1, 2, 63, 64, 65, 129, 200};
    std::vector<Picture> originals;
    unsigned seed = 1;
    for (const int width : widths) {
        originals.emplace_back(width, 3, (width % 7) + 1);
        originals.back().randomize(seed++);
    }
    for (const int brightness : {0, 1, 128, 255, 256, 257, 384, 512}) {
        for (const int contrast : {-100, -99, -64, -50, -1, 0, 1, 5, 33, 50, 99, 100}) {
            for (const int saturation : {0, 1, 100, 200, 254, 255, 256, 257, 300, 511, 512}) {
                for (const Picture& original : originals) {
                    Picture actual = original;
                    Picture expected = original;
                    ApplyColorAdjust(actual.view(), brightness, contrast, saturation);
                    referenceColorAdjust(expected, brightness, contrast, saturation);
                    ASSERT_EQ(actual.bytes, expected.bytes)
                        << "brightness " << brightness << " contrast " << contrast << " saturation "
                        << saturation << " width " << original.width;
                }
            }
        }
    }
}

// Frames of full-HD order take other loops than the small pictures above.
TEST_P(FrameEffects, ColorAdjustMatchesFormulaOnLargeFrames) {
    Picture original(720, 200, 3);
    original.randomize(11);
    for (const int brightness : {255, 512}) {
        for (const int contrast : {-50, 0, 70}) {
            for (const int saturation : {0, 120, 255, 300, 512}) {
                Picture actual = original;
                Picture expected = original;
                ApplyColorAdjust(actual.view(), brightness, contrast, saturation);
                referenceColorAdjust(expected, brightness, contrast, saturation);
                ASSERT_EQ(actual.bytes, expected.bytes)
                    << "brightness " << brightness << " contrast " << contrast << " saturation "
                    << saturation;
            }
        }
    }
}

// Every sum of channels and every channel value, at saturations that drive the 16-bit lanes of
// the vector loop to their limits (and beyond the editor's range, where the portable loop and the
// vector loop must still agree with the formula).
TEST_P(FrameEffects, ColorAdjustMatchesFormulaForEveryPixelValue) {
    Picture original(256 * 64, 256 / 64 * 256);
    for (int c0 = 0; c0 < 256; ++c0) {
        for (int c1 = 0; c1 < 256; ++c1) {
            for (int c2 = 0; c2 < 256; ++c2) {
                const int index = (c0 << 16) | (c1 << 8) | c2;
                std::uint8_t* p = original.pixel(index % original.width, index / original.width);
                p[0] = static_cast<std::uint8_t>(c0);
                p[1] = static_cast<std::uint8_t>(c1);
                p[2] = static_cast<std::uint8_t>(c2);
            }
        }
    }
    struct Params {
        int brightness, contrast, saturation;
    };
    // 300, 30, 400 is the benchmark's case; contrast 5 takes the AVX2 loop's table lookups (its
    // tone curve has no 16-bit formula, see ToneFormulaIsUsedOnlyWhereItReproducesTheTable).
    for (const Params& params :
         {Params{256, 0, 0}, Params{200, 37, 512}, Params{512, -20, 1000}, Params{100, 80, 32767},
          Params{300, 30, 400}, Params{300, 5, 400}}) {
        Picture actual = original;
        Picture expected = original;
        ApplyColorAdjust(actual.view(), params.brightness, params.contrast, params.saturation);
        referenceColorAdjust(expected, params.brightness, params.contrast, params.saturation);
        ASSERT_EQ(actual.bytes, expected.bytes) << "saturation " << params.saturation;
    }
}

TEST_P(FrameEffects, ExposureMatchesReferenceValues) {
    struct Mapping {
        int exposure;
        std::vector<std::pair<int, int>> levels;
    };
    const Mapping mappings[] = {
        {256, {{1, 4}, {64, 184}, {128, 237}, {192, 251}, {254, 254}}},
        {-64, {{64, 10}, {128, 46}, {192, 122}, {254, 253}}},
        {-255, {{250, 11}, {251, 57}, {252, 104}, {253, 153}, {254, 203}, {255, 255}}},
        {1, {{128, 128}}},
    };
    for (const Mapping& m : mappings) {
        Picture picture = greyRamp();
        ApplyExposure(picture.view(), static_cast<float>(m.exposure));
        for (const auto& [level, expected] : m.levels) {
            EXPECT_EQ(picture.pixel(level, 1)[0], expected)
                << "exposure " << m.exposure << " level " << level;
        }
    }
    Picture darkest = greyRamp();
    ApplyExposure(darkest.view(), -255.0f);
    for (int level = 0; level < 250; ++level) {
        EXPECT_EQ(darkest.pixel(level, 0)[2], 0) << "level " << level;
    }
}

TEST_P(FrameEffects, ExposureMatchesFormulaForEveryExposure) {
    const Picture ramp = greyRamp(1);
    for (int exposure = -255; exposure <= 512; ++exposure) {
        Picture picture = ramp;
        ApplyExposure(picture.view(), static_cast<float>(exposure));
        const std::array<int, 256> table = referenceExposureTable(exposure);
        ASSERT_EQ(picture.pixel(0, 0)[0], 0) << "exposure " << exposure;
        ASSERT_EQ(picture.pixel(255, 0)[1], 255) << "exposure " << exposure;
        for (int level = 0; level < 256; ++level) {
            const std::uint8_t* p = picture.pixel(level, 0);
            ASSERT_EQ(p[0], table[level]) << "exposure " << exposure << " level " << level;
            ASSERT_EQ(p[1], table[level]);
            ASSERT_EQ(p[2], table[level]);
        }
        ASSERT_TRUE(picture.paddingIntact());
    }
}

// Values no editor produces must still give a defined table (no undefined conversion of an
// infinite or NaN real to an integer), keep levels 0 and 255 and never brighten when negative.
TEST_P(FrameEffects, ExposureOutsideItsRangeStaysDefined) {
    const float values[] = {1e30f,
                            -1e30f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            100000.0f,
                            -100000.0f};
    for (const float exposure : values) {
        Picture picture = greyRamp(1);
        ApplyExposure(picture.view(), exposure);
        EXPECT_EQ(picture.pixel(0, 0)[0], 0) << exposure;
        EXPECT_EQ(picture.pixel(255, 0)[0], 255) << exposure;
        for (int level = 0; level < 256 && exposure < 0; ++level) {
            EXPECT_LE(picture.pixel(level, 0)[0], level) << exposure;
        }
    }
    Picture unchanged = greyRamp(1);
    const Picture ramp = unchanged;
    ApplyExposure(unchanged.view(), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(unchanged.bytes, ramp.bytes);
}

TEST_P(FrameEffects, ExposureTouchesOnlyPixelBytes) {
    for (const int width : {1, 21, 22, 64, 85, 100}) {
        Picture picture(width, 4, 11);
        picture.randomize(width);
        Picture expected = picture;
        const std::array<int, 256> table = referenceExposureTable(100);
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < 3 * width; ++x) {
                expected.at(y, x) = static_cast<std::uint8_t>(table[expected.at(y, x)]);
            }
        }
        ApplyExposure(picture.view(), 100.0f);
        EXPECT_EQ(picture.bytes, expected.bytes) << "width " << width;
    }
}

TEST_P(FrameEffects, EmptyPicturesAreLeftAlone) {
    std::uint8_t byte = 42;
    const FramePicture shapes[] = {
        {&byte, 0, 5, 3}, {&byte, 5, 0, 15}, {nullptr, 4, 4, 12}, {&byte, -1, 1, 3}};
    Picture image(4, 4);
    for (const FramePicture& shape : shapes) {
        ApplyExposure(shape, 200.0f);
        ApplyColorAdjust(shape, 300, 50, 0);
        BlendImage(shape, image.view(), 0, 0, 255, bmAlphaBlend);
        BlendImage(image.view(), shape, 0, 0, 255, bmAlphaBlend);
        EXPECT_EQ(byte, 42);
    }
}

// ---------------------------------------------------------------------------------------------
// BlendImage

int blended(int d, int s, int alpha, int mode) {
    return mode == bmAlphaBlend ? ((256 - alpha) * d + alpha * s) >> 8 : d * s / 255;
}

TEST_P(FrameEffects, BlendFormulaForEveryPairOfValues) {
    // Frame byte d = row, image byte s = column: all 65536 pairs per call.
    Picture frame(256, 256);
    Picture image(256, 256, 0);
    for (int d = 0; d < 256; ++d) {
        for (int s = 0; s < 256; ++s) {
            std::fill_n(frame.pixel(s, d), 3, static_cast<std::uint8_t>(d));
            std::fill_n(image.pixel(s, d), 3, static_cast<std::uint8_t>(s));
        }
    }
    struct Case {
        int alpha;
        int mode;
    };
    for (const Case c : {Case{0, bmAlphaBlend}, Case{1, bmAlphaBlend}, Case{128, bmAlphaBlend},
                         Case{168, bmAlphaBlend}, Case{255, bmAlphaBlend}, Case{0, bmMultiply},
                         Case{255, bmMultiply}, Case{168, 7}}) {
        Picture actual = frame;
        BlendImage(actual.view(), image.view(), 0, 0, c.alpha, c.mode);
        for (int d = 0; d < 256; ++d) {
            for (int s = 0; s < 256; ++s) {
                const std::uint8_t* p = actual.pixel(s, d);
                ASSERT_EQ(p[0], blended(d, s, c.alpha, c.mode))
                    << "d " << d << " s " << s << " alpha " << c.alpha << " mode " << c.mode;
                ASSERT_EQ(p[2], p[0]);
            }
        }
        EXPECT_TRUE(actual.paddingIntact());
    }
}

// Expected result of blending a uniform image of value s onto a frame of value d: the pixels in
// [x0, x1) x [y0, y1) change, the rest keep d.
void expectBlendedRegion(Picture& frame, int d, int changed, int x0, int x1, int y0, int y1,
                         const char* what) {
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            const std::uint8_t* p = frame.pixel(x, y);
            ASSERT_EQ(p[0], inside ? changed : d) << what << " at " << x << "," << y;
            ASSERT_EQ(p[1], p[0]);
            ASSERT_EQ(p[2], p[0]);
        }
    }
    ASSERT_TRUE(frame.paddingIntact()) << what;
}

TEST_P(FrameEffects, BlendPlacementAndClipping) {
    struct Case {
        const char* what;
        int imageWidth, imageHeight, left, top;
        int x0, x1, y0, y1; // expected changed region of the 40 x 30 frame
    };
    const Case cases[] = {
        {"inside", 10, 5, 3, 4, 3, 13, 4, 9},
        {"touching the right edge", 10, 5, 30, 0, 30, 40, 0, 5},
        {"cut at the right edge", 10, 5, 35, 2, 35, 40, 2, 7},
        {"cut at the bottom edge", 10, 5, 0, 27, 0, 10, 27, 30},
        {"left equal to the width", 10, 5, 40, 0, 0, 0, 0, 0},
        {"top equal to the height", 10, 5, 0, 30, 0, 0, 0, 0},
        {"far outside", 10, 5, 1000000, 2000000000, 0, 0, 0, 0},
        {"larger than the frame", 100, 80, 0, 0, 0, 40, 0, 30},
        {"larger than the frame, placed inside", 100, 80, 25, 20, 25, 40, 20, 30},
        // Not produced by the editors; cut at the left and top instead of writing before the
        // frame's memory.
        {"negative position", 10, 5, -4, -2, 0, 6, 0, 3},
        {"far negative position", 10, 5, -2000000000, -2000000000, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Picture frame(40, 30, 4);
        frame.fill(200, 200, 200);
        Picture image(c.imageWidth, c.imageHeight, 2);
        image.fill(100, 100, 100);
        BlendImage(frame.view(), image.view(), c.left, c.top, 128, bmAlphaBlend);
        expectBlendedRegion(frame, 200, 150, c.x0, c.x1, c.y0, c.y1, c.what);
    }
}

TEST_P(FrameEffects, BlendThatChangesNothing) {
    Picture original(70, 20);
    original.randomize(3);
    Picture image(66, 18);
    image.randomize(4);

    Picture transparent = original;
    BlendImage(transparent.view(), image.view(), 2, 1, 0, bmAlphaBlend);
    EXPECT_EQ(transparent.bytes, original.bytes) << "alpha 0";

    Picture white(66, 18);
    white.fill(255, 255, 255);
    for (const int alpha : {0, 168, 255}) {
        Picture multiplied = original;
        BlendImage(multiplied.view(), white.view(), 2, 1, alpha, bmMultiply);
        EXPECT_EQ(multiplied.bytes, original.bytes) << "multiply with white, alpha " << alpha;
    }
}

// Each pixel of a masked image weighs in by its own opacity, on top of the alpha setting: a
// transparent pixel leaves the frame, an opaque one blends as without a mask.
TEST_P(FrameEffects, BlendByEachPixelsOpacity) {
    // Image column x: value s, opacity o; the mask rows are padded like the pictures'.
    struct Column {
        int s, o;
    };
    const Column columns[] = {{0, 0},    {255, 0}, {0, 128},   {255, 128}, {40, 1},
                              {40, 254}, {0, 255}, {255, 255}, {90, 200}};
    constexpr int kWidth = int(std::size(columns)), kHeight = 3, kMaskStride = kWidth + 3;
    Picture image(kWidth, kHeight, 2);
    std::vector<std::uint8_t> mask(size_t(kMaskStride) * kHeight, 0xEE);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::fill_n(image.pixel(x, y), 3, static_cast<std::uint8_t>(columns[x].s));
            mask[size_t(y) * kMaskStride + size_t(x)] = static_cast<std::uint8_t>(columns[x].o);
        }
    }
    const OpacityMask opacity{mask.data(), kMaskStride};
    struct Case {
        int d, alpha, mode;
    };
    for (const Case c :
         {Case{200, 255, bmAlphaBlend}, Case{200, 168, bmAlphaBlend}, Case{17, 0, bmAlphaBlend},
          Case{131, 256, bmAlphaBlend}, Case{200, 168, bmMultiply}, Case{255, 0, bmMultiply}}) {
        SCOPED_TRACE("frame " + std::to_string(c.d) + ", alpha " + std::to_string(c.alpha) +
                     ", mode " + std::to_string(c.mode));
        Picture frame(kWidth + 2, kHeight + 1, 4);
        frame.fill(c.d, c.d, c.d);
        BlendImage(frame.view(), image.view(), 1, 1, c.alpha, c.mode, &opacity);
        for (int x = 0; x < kWidth; ++x) {
            const int s = columns[x].s, o = columns[x].o;
            const int w = (c.alpha * o + 127) / 255;
            const int want = c.mode == bmAlphaBlend
                                 ? ((256 - w) * c.d + w * s) >> 8
                                 : ((c.d * s / 255) * o + c.d * (255 - o) + 127) / 255;
            for (int y = 1; y <= kHeight; ++y) {
                ASSERT_EQ(frame.pixel(x + 1, y)[0], want) << "s " << s << " o " << o;
                ASSERT_EQ(frame.pixel(x + 1, y)[2], want);
            }
            if (o == 255) {
                EXPECT_EQ(want, blended(c.d, s, std::min(c.alpha, 256), c.mode));
            }
        }
        EXPECT_EQ(frame.pixel(0, 1)[0], c.d); // beside the image
        EXPECT_EQ(frame.pixel(1, 0)[0], c.d);
        EXPECT_TRUE(frame.paddingIntact());
    }
    // Cut at the frame's edge, the mask is read from the same pixel as the image.
    Picture frame(4, 2);
    frame.fill(200, 200, 200);
    BlendImage(frame.view(), image.view(), -6, -1, 255, bmAlphaBlend, &opacity);
    EXPECT_EQ(frame.pixel(0, 0)[0], ((256 - 255) * 200 + 255 * 0) >> 8); // column 6: opaque 0
    EXPECT_EQ(frame.pixel(1, 0)[0], ((256 - 255) * 200 + 255 * 255) >> 8);
    EXPECT_EQ(frame.pixel(3, 0)[0], 200); // beyond the image
}

TEST_P(FrameEffects, BlendReadsTheImageByItsOwnStride) {
    // Multiplying onto white copies the image.
    Picture frame(8, 4);
    frame.fill(255, 255, 255);
    Picture image(3, 2, 7); // padding bytes hold the marker, which must never be blended in
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(10 * (3 * y + x));
            p[1] = p[0] + 1;
            p[2] = p[0] + 2;
        }
    }
    BlendImage(frame.view(), image.view(), 4, 1, 168, bmMultiply);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 4 && x < 7 && y >= 1 && y < 3;
            const int base = inside ? 10 * (3 * (y - 1) + (x - 4)) : 0;
            const std::uint8_t* p = frame.pixel(x, y);
            ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}),
                      (inside ? std::array<int, 3>{base, base + 1, base + 2}
                              : std::array<int, 3>{255, 255, 255}))
                << x << "," << y;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The computed tone curve of the AVX2 loops (ToneFormula)

// Every u the colour loop can meet for these tables: GrayOffset - 1 + SaturationWeight, or
// c + channelShift in the per-channel case.
std::pair<int, int> formulaDomain(const effects_detail::ColorTables& tables) {
    if (tables.perChannel) {
        return {tables.channelShift, 255 + tables.channelShift};
    }
    const auto [grayMin, grayMax] = std::minmax_element(tables.gray.begin(), tables.gray.end());
    return {*grayMin - 1 + tables.sat[0], *grayMax - 1 + tables.sat[255]};
}

// Wherever the tables carry a usable formula, it gives the reference tone curve for every u of
// its domain; and it is usable nearly everywhere (else the AVX2 loop gains nothing).
TEST(ToneFormula, IsUsedOnlyWhereItReproducesTheTable) {
    int cases = 0;
    int usable = 0;
    for (const int brightness : {0, 1, 9, 128, 255, 256, 257, 300, 384, 511, 512}) {
        for (int contrast = -100; contrast <= 100; ++contrast) {
            for (const int saturation : {0, 100, 255, 256, 400, 512, 16384}) {
                effects_detail::ColorTables tables;
                effects_detail::buildColorTables(brightness, contrast, saturation, true, tables);
                // The per-channel case has a formula only for a constant shift of the levels
                // (saturation 255 and 256); a constant curve has no formula (contrast -100).
                const bool wanted = !tables.perChannel ||
                                    ((saturation == 255 || saturation == 256) && contrast != -100);
                cases += wanted;
                if (!tables.formula.usable) {
                    continue;
                }
                usable += wanted;
                const ReferenceColor reference(brightness, contrast, saturation);
                const auto [from, to] = formulaDomain(tables);
                for (int u = from; u <= to; ++u) {
                    ASSERT_EQ(effects_detail::toneByFormula(tables.formula, u),
                              reference.tone[std::clamp(u + 1, 0, 255)])
                        << "brightness " << brightness << " contrast " << contrast << " saturation "
                        << saturation << " u " << u;
                }
            }
        }
    }
    EXPECT_GT(usable, cases * 98 / 100) << usable << " of " << cases;
}

// Contrast 5: the factor k = 1.00309... needs more than 16 bits of fraction. At brightness 9 the
// contrast table's index 8 gives (8 - 170) * k = -162.5009, level 7, and index 9 gives -161.4978,
// level 9; no fraction in 1/32768 rounds both the table's way, so the formula must be refused
// (the loop then looks the table up), while the benchmark's 300, 30, 400 keeps it.
TEST(ToneFormula, IsRefusedWhereNoFractionRoundsLikeTheTable) {
    effects_detail::ColorTables tables;
    effects_detail::buildColorTables(9, 5, 400, true, tables);
    EXPECT_FALSE(tables.formula.usable);

    // The verification is what refuses it: the nearest fraction misses some levels.
    effects_detail::ToneFormula nearest;
    nearest.brightnessTimes4 = 4 * 9;
    nearest.slopeWhole = 1;
    nearest.clampIndex = true;
    nearest.clampLevel = true;
    const double k = 1.0 / std::cos(5 * 0.015707963267948966);
    for (const double fraction : {std::floor((k - 1) * 32768), std::ceil((k - 1) * 32768)}) {
        nearest.slopeFraction = static_cast<std::int16_t>(fraction);
        int wrong = 0;
        for (int u = -1; u <= 254; ++u) {
            wrong += effects_detail::toneByFormula(nearest, u) != tables.tone[u + 1];
        }
        EXPECT_GT(wrong, 0) << "fraction " << fraction;
    }

    effects_detail::buildColorTables(300, 30, 400, true, tables);
    EXPECT_TRUE(tables.formula.usable);
    // Only the AVX2 loops use it, so the others do not pay for fitting it.
    effects_detail::buildColorTables(300, 30, 400, false, tables);
    EXPECT_FALSE(tables.formula.usable);
}

} // namespace
} // namespace quarn
