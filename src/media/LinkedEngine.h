// For the programs that link the engine instead of loading it as a module: quarnconvert, the
// tests and the benchmarks.
#pragma once

#include "media/Engine.h"

namespace quarn {

// The engine's root in this binary (the module's entry point answers the same object).
Engine& linkedEngine();
// Hands it to engine() (media/Engine.h), so that windows shown by such a program load no
// module. Before anything asks for the engine.
void useLinkedEngine();

} // namespace quarn
