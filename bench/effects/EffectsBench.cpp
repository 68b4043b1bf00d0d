// Throughput of the frame effects on one full-HD frame, in megapixels per second, beside a plain
// memcpy of the same frame as the memory bound. Argument `path` forces the loops: 0 portable (any
// processor), 1 AVX2, 2 AVX-512 VBMI; a path this processor cannot run is reported as skipped.
#include "effects/FrameEffects.h"
#include "effects/FrameEffectsPaths.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::int64_t kPixels = std::int64_t{kWidth} * kHeight;

// A frame that looks like video: smooth gradients with some noise.
std::vector<std::uint8_t> makeFrame(int width, int height) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 3);
    std::mt19937 random(1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 3];
            const int noise = static_cast<int>(random() % 16);
            p[0] = static_cast<std::uint8_t>((x * 255 / width + noise) & 0xFF);
            p[1] = static_cast<std::uint8_t>((y * 255 / height + noise) & 0xFF);
            p[2] = static_cast<std::uint8_t>(((x + y) * 255 / (width + height)) ^ noise);
        }
    }
    return bytes;
}

quarn::FramePicture view(std::vector<std::uint8_t>& bytes, int width, int height) {
    return quarn::FramePicture{bytes.data(), width, height, width * 3};
}

void reportPixels(benchmark::State& state, std::int64_t pixels) {
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(pixels) * 1e-6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

using quarn::effects_detail::EffectsPath;

// Arg 0 of the effect benchmarks: the loops to run (EffectsPath as a number).
bool selectPath(benchmark::State& state) {
    const auto path = static_cast<EffectsPath>(state.range(0));
    if (!quarn::effects_detail::effectsPathAvailable(path)) {
        state.SkipWithError("this processor cannot run these loops");
        return false;
    }
    quarn::effects_detail::setEffectsPathLimit(path);
    state.SetLabel(quarn::effects_detail::effectsPathName(path));
    return true;
}

void restorePath() {
    quarn::effects_detail::setEffectsPathLimit(EffectsPath::Avx512Vbmi);
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> source = makeFrame(kWidth, kHeight);
    std::vector<std::uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    reportPixels(state, kPixels);
}
BENCHMARK(BM_Memcpy);

// Args: path, brightness, contrast, saturation.
void BM_ApplyColorAdjust(benchmark::State& state) {
    if (!selectPath(state)) {
        return;
    }
    std::vector<std::uint8_t> frame = makeFrame(kWidth, kHeight);
    const auto brightness = static_cast<int>(state.range(1));
    const auto contrast = static_cast<int>(state.range(2));
    const auto saturation = static_cast<int>(state.range(3));
    for (auto _ : state) {
        quarn::ApplyColorAdjust(view(frame, kWidth, kHeight), brightness, contrast, saturation);
        benchmark::ClobberMemory();
    }
    reportPixels(state, kPixels);
    restorePath();
}
// Saturation 400: the full per-pixel path; saturation 256: one table per channel.
BENCHMARK(BM_ApplyColorAdjust)
    ->ArgNames({"path", "bright", "contrast", "sat"})
    ->ArgsProduct({{2, 1, 0}, {300}, {30}, {400, 256}});

void BM_ApplyExposure(benchmark::State& state) {
    if (!selectPath(state)) {
        return;
    }
    std::vector<std::uint8_t> frame = makeFrame(kWidth, kHeight);
    for (auto _ : state) {
        quarn::ApplyExposure(view(frame, kWidth, kHeight), 100.0f);
        benchmark::ClobberMemory();
    }
    reportPixels(state, kPixels);
    restorePath();
}
BENCHMARK(BM_ApplyExposure)->ArgNames({"path"})->DenseRange(0, 2);

// A 200 x 80 watermark on the frame; the pixels counted are the image's.
// Args: path, mode.
void BM_BlendImage(benchmark::State& state) {
    if (!selectPath(state)) {
        return;
    }
    std::vector<std::uint8_t> frame = makeFrame(kWidth, kHeight);
    std::vector<std::uint8_t> image = makeFrame(200, 80);
    const auto mode = static_cast<int>(state.range(1));
    for (auto _ : state) {
        quarn::BlendImage(view(frame, kWidth, kHeight), view(image, 200, 80), 1700, 990, 168, mode);
        benchmark::ClobberMemory();
    }
    reportPixels(state, 200 * 80);
    restorePath();
}
// BlendImage has no AVX-512 loops: path 2 runs the AVX2 ones.
BENCHMARK(BM_BlendImage)
    ->ArgNames({"path", "mode"})
    ->ArgsProduct({{1, 0}, {quarn::bmAlphaBlend, quarn::bmMultiply}});

} // namespace

BENCHMARK_MAIN();
