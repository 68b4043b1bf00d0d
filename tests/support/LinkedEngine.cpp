// Compiled into every test program that links the engine (all but the module's own tests): the
// windows they make take the linked engine at once instead of loading the module.
#include "media/LinkedEngine.h"

namespace {

[[maybe_unused]] const bool linked = (quarn::useLinkedEngine(), true);

} // namespace
