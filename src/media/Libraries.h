// Where the players say their codec libraries come from.
#pragma once

#include <QString>

namespace quarn {

// The codec library folder the players name in their messages: "LibAV" beside the program.
// Nothing is read from it: the engine finds the libraries through the system's loader. UI
// thread.
QString codecLibraryFolder();

} // namespace quarn
