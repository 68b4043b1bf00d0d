// A module that says it is the media engine of another version of the contract: the window
// program must refuse it without asking it for its root.
#include <QtGlobal>

#include <cstdlib>

extern "C" Q_DECL_EXPORT int quarn_engine_interface_version() {
    return 0;
}

extern "C" Q_DECL_EXPORT void* quarn_engine_root() {
    std::abort();
}
