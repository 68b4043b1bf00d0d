// Whether the FFmpeg libraries found at run time are the ones the engine was built against.
// Internal to the engine (the windows ask through Engine::libraryProblems).
#pragma once

#include <QString>

namespace quarn {

// Empty when every FFmpeg library in use has the major version of its headers; otherwise one
// line per mismatch ("libavcodec 60.3.100 in use, built for 59"). Any thread.
QString codecLibraryProblems();

} // namespace quarn
