// The entry points of the engine module (the window program loads it, see media/Engine.h):
// everything else the module holds stays hidden inside it.
#include "media/LinkedEngine.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT int quarn_engine_interface_version() {
    return quarn::EngineInterfaceVersion;
}

extern "C" Q_DECL_EXPORT quarn::Engine* quarn_engine_root() {
    return &quarn::linkedEngine();
}
