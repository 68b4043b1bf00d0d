// Choice between the pixel loops of FrameEffects: portable loops, AVX2 loops and AVX-512 (VBMI)
// loops. Each call uses the best one the processor runs; all give identical pixels. The limit
// exists so that the tests and the benchmark can run every set of loops the machine can execute,
// side by side. Any thread may call these; the limit is process-wide and meant for tests and
// benchmarks only.
#pragma once

namespace quarn::effects_detail {

// Ordered from the most to the least widely available.
enum class EffectsPath { Portable = 0, Avx2 = 1, Avx512Vbmi = 2 };

inline constexpr EffectsPath kAllEffectsPaths[] = {EffectsPath::Portable, EffectsPath::Avx2,
                                                   EffectsPath::Avx512Vbmi};

// True when this processor and build can run the loops of `path`.
bool effectsPathAvailable(EffectsPath path);

// "Portable", "AVX2", "AVX512VBMI".
const char* effectsPathName(EffectsPath path);

// The best loops the calls that start afterwards may use. The default is the best available,
// or the one the environment variable QUARN_EFFECTS_PATH names (a name as effectsPathName gives,
// any case). A routine that has no loops of the limit's kind takes the next lower one.
void setEffectsPathLimit(EffectsPath best);

} // namespace quarn::effects_detail
