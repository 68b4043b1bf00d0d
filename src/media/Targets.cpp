/*
 * Maps a disc target name and a TV norm to the fixed encoding settings for that target, and picks
 * a norm from a source frame rate. The two functions share no state; the caller resolves an Auto
 * norm with decideNorm before asking targetSettings for values.
 */
#include "media/Targets.h"

#include <cmath>

namespace quarn {

TTargetNorm decideNorm(AVRational rate) {
    // A zero or negative part, such as an unknown rate {0, 1}, is caught before av_q2d divides,
    // and falls back to PAL.
    if (rate.num <= 0 || rate.den <= 0) {
        return TTargetNorm::PAL;
    }
    const double fps = av_q2d(rate);
    // The 0.01 fps tolerance also lets a rate stored as 2997/100 count as NTSC: 29.97 differs from
    // 30000/1001 (about 29.97003) by only 0.00003.
    if (std::abs(fps - 30000.0 / 1001) < 0.01 || std::abs(fps - 24000.0 / 1001) < 0.01) {
        return TTargetNorm::NTSC;
    }
    return TTargetNorm::PAL;
}

std::optional<TargetSettings> targetSettings(const QString& target, TTargetNorm norm) {
    // Any norm other than NTSC, Auto included, is treated as PAL.
    const bool pal = norm != TTargetNorm::NTSC;
    const QString t = target.trimmed().toLower();
    TargetSettings s;
    // All three targets share the frame rate, GOP length and two channels; within a target, the
    // norm changes only the height.
    s.frameRate = pal ? AVRational{25, 1} : AVRational{30000, 1001};
    s.gop = pal ? 15 : 18;
    s.channels = 2;
    if (t == "vcd") {
        s.format = "vcd";
        s.vcodec = "mpeg1video";
        s.acodec = "mp2";
        s.width = 352;
        s.height = pal ? 288 : 240;
        // The chained assignment gives VCD a constant bit rate, because average, maximum and
        // minimum are equal.
        s.videoBitRate = s.maxRate = s.minRate = 1150000;
        s.bufferSize = 40 * 1024 * 8;
        s.audioBitRate = 224000;
        s.sampleRate = 44100;
        s.packetSize = 2324;
        s.muxRate = 2352 * 75 * 8;
        // The tool's own hack for VCD players: 0.44 s of initial demux-decode delay.
        s.muxPreload = (36000 + 3 * 1200) * int64_t(1000000) / 90000;
    } else if (t == "svcd") {
        s.format = "svcd";
        s.vcodec = "mpeg2video";
        s.acodec = "mp2";
        s.width = 480;
        s.height = pal ? 576 : 480;
        s.videoBitRate = 2040000;
        s.maxRate = 2516000;
        s.bufferSize = 224 * 1024 * 8;
        s.scanOffset = true;
        s.audioBitRate = 224000;
        s.sampleRate = 44100;
        s.packetSize = 2324;
    } else if (t == "dvd") {
        s.format = "dvd";
        s.vcodec = "mpeg2video";
        s.acodec = "ac3";
        s.width = 720;
        s.height = pal ? 576 : 480;
        s.videoBitRate = 6000000;
        s.maxRate = 9000000;
        s.bufferSize = 224 * 1024 * 8;
        s.packetSize = 2048;
        s.muxRate = 10080 * 1000;
        s.audioBitRate = 448000;
        s.sampleRate = 48000;
    } else {
        // An unknown name yields no settings; "Dvd " still matches because the name is trimmed and
        // lowercased.
        return std::nullopt;
    }
    return s;
}

} // namespace quarn
