// The window program does not link the media libraries (FFmpeg, SDL): it carries one small
// entry point for each of their functions it calls, and the first call of any of them loads
// every library and binds every entry point (cmake/MediaOnDemand.cmake generates the entry
// points from the lists beside this file). So the window shows without paying for the ~190
// libraries FFmpeg pulls in; quarnconvert and the test programs link the libraries as usual.
#pragma once

#include <string>
#include <vector>

namespace quarn::ondemand {

// One library per list file "<name>.functions"; the order is the loading order (each library
// after those it needs).
enum class Library : unsigned char {
    avutil,
    swresample,
    swscale,
    avcodec,
    avformat,
    avfilter,
    sdl2
};

// An entry point: its function's name and the library it comes from. The table is generated;
// entry i jumps through slot i.
struct Function {
    Library library;
    const char* name;
};
extern const Function functions[];
extern const int functionCount;

// Loads the libraries and binds the entry points unless done already; waits while another
// thread does it. False when a library or function cannot be found, with the dynamic loader's
// words in *problem ("error while loading shared libraries: libavformat.so.59: …"); the
// window then keeps every media function uncalled. Any thread.
bool tryLoadMediaLibraries(std::string* problem) noexcept;
// The same for the entry points' first call: a library or function that cannot be found ends
// the program with status 127 and that message, as for a program whose library is missing.
void loadMediaLibraries() noexcept;

// The run-time names of those libraries this process has mapped (from /proc/self/maps), in
// loading order: none before the first call, all after it. Any thread.
std::vector<std::string> mappedLibraries();

} // namespace quarn::ondemand
