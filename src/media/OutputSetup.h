// Turns a task's option sets into a checked plan for the conversion: container, encoders and
// their options, sizes, rates and filters, applied in a fixed order (target with its norm,
// codecs, preset, the remaining options, `s`, `vf`). Runs on the thread that calls
// SetOutputFile; throws FFmpegException with the texts the user sees.
#pragma once

#include "media/Options.h"
#include "media/ffwrap.h"

#include <QList>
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
    // Deinterlacing: 0 never, 1 always, 2 when the source is interlaced.
    int deinterlace = 0;
    // The text subtitle track drawn into the picture, counted from 0 among the source's
    // subtitle tracks, and the source it is read from; -1 = none.
    int drawnSubtitle = -1;
    QString burnSource;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE; // forced by a target

    int audioStream = -1;
    const AVCodec* audioCodec = nullptr;
    ff::Dictionary audioOpts;
    int sampleRate = 0, channels = 0; // 0 = the source's (or the nearest the encoder takes)
    int volume = 256;
    // The integrated loudness (LUFS) every sound track is brought to after a measuring pass;
    // 0 = none.
    int loudness = 0;
    // Further sound tracks, each converted as the first one is (input stream indexes).
    QList<int> moreAudioStreams;

    // Subtitle tracks: copied as they are, or a text subtitle converted to the container's
    // text format by `encoder`.
    struct Subtitle {
        int stream = -1;
        const AVCodec* encoder = nullptr; // null = copied
    };
    QList<Subtitle> subtitles;
    bool chapters = false; // the source's chapters (and their names) are kept

    // Streams kept as they are ("copy" as the encoder): their packets go to the output without
    // being decoded (input stream indexes). videoCodec and audioCodec are then the encoders of
    // what the container cannot take as it is.
    QList<int> copied;
    // 2: the picture is encoded in two passes (x264 and x265), the first one's statistics
    // kept in a file of the task's own.
    int passes = 1;
    // What the output does otherwise than asked, told with the result ("The sound of #2
    // (dts) cannot be kept as it is in WebM: it is converted with libopus").
    QStringList notes;

    ff::Dictionary muxOpts;
};

// input: the analysed source (the task's probe). Throws FFmpegException.
OutputPlan resolveOutput(const TOutputOptions& out, const TInputOptions& in,
                         const AVFormatContext* input);

// The plan of pass 1 or 2 of a two-pass plan, the statistics kept in `statsFile`. The first
// pass encodes the picture alone and writes nothing (the null muxer).
OutputPlan passPlan(const OutputPlan& plan, int pass, const QString& statsFile);

// What the output of `out` will hold, one line per stream in output order, then the chapters:
// "#0 video -> mpeg4", "#2 audio spa \"Commentary\" -> aac", "#3 subtitle eng -> copied",
// "2 chapters". The reason instead when the options are refused.
QStringList trackMapping(const TOutputOptions& out, const TInputOptions& in,
                         const AVFormatContext* input);

} // namespace quarn
