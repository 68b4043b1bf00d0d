// How much memory a conversion's pictures take at once, told before anything is decoded. A file
// whose headers declare a picture far beyond its real content (16000×16000 in a 1 MB file), or
// a real picture too large for this machine, is refused with its size named instead of taking
// the machine's memory frame by frame.
#pragma once

#include <QString>
#include <cstdint>

namespace quarn {

struct PictureLoad {
    int64_t sourceWidth = 0, sourceHeight = 0; // as the source declares it
    int64_t outputWidth = 0, outputHeight = 0; // 0 = the source's
    double sourceBytesPerPixel = 1.5;          // decoded frames (8-bit 4:2:0: 1.5)
    double outputBytesPerPixel = 1.5;          // the encoder's frames
    int decoderFrames = 0; // frames the decoder may hold: references and its threads' frames
    int encoderFrames = 0; // frames the encoder may hold: look-ahead, B-frames, its threads
    bool hook = false;     // the frame hook's RGB copy of each source picture
};

// Bytes the pictures of a conversion may take at once: the decoder's frames, the filters' and
// the encoder queue's, the encoder's own, and the hook's copies.
int64_t pictureMemory(const PictureLoad& load);

// The frames an encoder holds, by its name: x264 and x265 keep a long look-ahead.
int encoderHeldFrames(const char* encoderName, int threads);
// The frames a decoder holds: up to 16 references, and a frame for each of its threads.
int decoderHeldFrames(int threads);
// Bytes per pixel of a decoded picture in `pixelFormat` (an AVPixelFormat); 4 when unknown.
double bytesPerPixel(int pixelFormat);

// Memory this process can still take, bytes: the least of the system's available memory, the
// process's data and address-space limits and its control group's limit.
int64_t availableMemory();

// Empty when `load` fits in `available` bytes; otherwise the refusal, naming the picture size.
QString pictureMemoryProblem(const PictureLoad& load, int64_t available);

} // namespace quarn
