// Choice between the portable pixel loops of FrameEffects and the AVX-512 (VBMI) ones that are
// used when the processor has them. Both give identical pixels; the switch exists so that the
// tests and the benchmark can run the portable loops on a machine that would pick the vector
// ones. Any thread may call these; the setting is process-wide and meant for tests only.
#pragma once

namespace quarn::effects_detail {

// True when this processor and build can run the vector loops.
bool vectorPathsAvailable();

// Allows (the default) or forbids the vector loops for the calls that start afterwards.
void setVectorPathsEnabled(bool enabled);

} // namespace quarn::effects_detail
