// Turns a task's option sets into a checked plan for the conversion: container, encoders and
// their options, sizes, rates and filters, applied in a fixed order (target with its norm,
// codecs, preset, the remaining options, `s`, `vf`). Runs on the thread that calls
// SetOutputFile; throws FFmpegException with the texts the user sees.
#pragma once

#include "media/Options.h"
#include "media/ffwrap.h"

#include <QString>

namespace quarn {

// The input side options a task understands (from TInputOptions::ExtOptions).
struct InputExtras {
    bool vn = false, an = false, sn = false;
    ff::Dictionary demuxerOptions; // every other name=value line
};
InputExtras parseExtOptions(const QString& extOptions);

// Encoder names as the settings store them -> names this FFmpeg build has:
// libfaac -> aac, libflac -> flac, libamr_nb -> libopencore_amrnb, vorbis -> libvorbis.
QString translateEncoderName(const QString& name);

struct OutputPlan {
    QString fileName;
    const AVOutputFormat* format = nullptr;
    TTargetNorm norm = TTargetNorm::Auto; // the norm in use when a target is set
    bool hook = false;

    int videoStream = -1; // input stream index, -1 = no video in the output
    const AVCodec* videoCodec = nullptr;
    ff::Dictionary videoOpts;
    // `s`, or the target's size unless `vf` comes without `s`; 0 = the size the picture arrives
    // at (after the crop).
    int width = 0, height = 0;
    AVRational frameRate{0, 1}; // 0 = the source's
    AVRational aspect{0, 1};    // display aspect ratio after scaling; 0 = unchanged
    int cropTop = 0, cropBottom = 0, cropLeft = 0, cropRight = 0;
    QString vf;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE; // forced by a target

    int audioStream = -1;
    const AVCodec* audioCodec = nullptr;
    ff::Dictionary audioOpts;
    int sampleRate = 0, channels = 0; // 0 = the source's (or the nearest the encoder takes)
    int volume = 256;

    ff::Dictionary muxOpts;
};

// input: the analysed source (the task's probe). Throws FFmpegException.
OutputPlan resolveOutput(const TOutputOptions& out, const TInputOptions& in,
                         const AVFormatContext* input);

} // namespace quarn
