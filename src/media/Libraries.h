// The codec libraries are linked when the program is built; what remains to check at start-up
// is that the libraries found at run time are the ones the program was built against.
#pragma once

#include <QString>

namespace quarn {

// Empty when every FFmpeg library in use has the major version of its headers; otherwise one
// line per mismatch ("libavcodec 60.3.100 in use, built for 59"). Any thread.
QString codecLibraryProblems();

// The codec library folder the players name in their messages: "LibAV" beside the program.
// Nothing is read from it: the libraries are linked in, or loaded from the system on first use
// by the window program. UI thread.
QString codecLibraryFolder();

} // namespace quarn
