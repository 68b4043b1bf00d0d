// The disc targets vcd, svcd and dvd with their norms: the values the ffmpeg tool's -target
// option sets (container, codecs, frame size and rate, bit rates, buffer sizes, packet size,
// mux rate). Pure functions, any thread.
#pragma once

#include "media/Options.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <QString>
#include <optional>

namespace quarn {

struct TargetSettings {
    QString format; // muxer name
    QString vcodec, acodec;
    int width = 0, height = 0;
    AVRational frameRate{0, 1};
    int gop = 0;
    int64_t videoBitRate = 0, maxRate = 0, minRate = 0, bufferSize = 0;
    int64_t audioBitRate = 0;
    int sampleRate = 0, channels = 0;
    int packetSize = 0;
    int64_t muxRate = 0;    // bits per second, 0 = the muxer's own
    int64_t muxPreload = 0; // microseconds, 0 = the muxer's own
    bool scanOffset = false;
};

// The norm auto decided from the source's frame rate: 29.97 or 23.976 -> NTSC, anything else
// (25 included, and an unknown rate) -> PAL.
TTargetNorm decideNorm(AVRational sourceFrameRate);

// Settings of target "vcd", "svcd" or "dvd" (letter case ignored) for PAL or NTSC;
// nothing for any other name. norm must not be Auto.
std::optional<TargetSettings> targetSettings(const QString& target, TTargetNorm norm);

} // namespace quarn
