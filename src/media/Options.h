// The per-task option sets of the encoder, in FFmpeg's option vocabulary. Plain values, copied
// freely between threads. Text fields are unset when empty, numbers when -1, times when
// kUnsetTime.
#pragma once

#include <QString>
#include <cstdint>
#include <limits>

namespace quarn {

constexpr int64_t kUnsetTime = std::numeric_limits<int64_t>::min();

struct TInputOptions {
    QString FileName;
    QString ForcedFormat; // empty = detect
    // Position in the source, in microseconds, where decoding starts (like `ss` before the
    // input of the ffmpeg tool).
    int64_t StartOffset = kUnsetTime;
    // How much of the source to convert from the start offset on, in microseconds; reading
    // stops at start offset + limit. Unset = to the end.
    int64_t DurationLimit = kUnsetTime;
    // Further input options, one per line as name=value ("vn=1" drops the video streams,
    // "an=1" the audio ones; other names go to the demuxer).
    QString ExtOptions;
};

enum class TTargetNorm { Auto, PAL, NTSC };

// The choices of a row's job that reach the engine as they stand: the job record holds them and
// the output options take them whole from it. Their names outside the engine come from the job
// schema (conversion/JobSchema.h).
struct TJobChoices {
    // The sound and subtitle tracks kept (see TrackChoice.h): "all", "first" / "none", or
    // numbers from 1 ("1,3"); empty = every track where the container holds several.
    QString audioTracks;
    QString subtitleTracks;
    // The text subtitle track (numbered from 1 among the file's subtitle tracks) drawn into the
    // picture; 0 = none.
    int burnSubtitle = 0;
};

struct TOutputOptions : TJobChoices {
    QString FileName;
    QString f;      // container; empty = from the file name's extension
    QString acodec; // audio encoder; empty = the container's default
    bool an = false;
    int vol = -1; // 256 = unchanged
    int ac = -1;
    int ar = -1;
    int64_t ab = -1; // bits per second
    QString vcodec;
    QString vpre;
    bool vn = false;
    bool sn = false;
    QString r;       // frame rate text, e.g. "29.97", "25", "30000/1001"
    int64_t vb = -1; // bits per second
    // Constant quality instead of the bit rate: x264's and x265's RF, VP9's and AV1's CRF
    // ("22", "30.5"); empty = the bit rate rules.
    QString crf;
    // 2: the video is encoded twice, the first pass's statistics guiding the second to the bit
    // rate `vb` over the whole length (x264 and x265); 1 and below: once.
    int passes = 1;
    QString s;      // "WxH"
    QString aspect; // display aspect ratio "W:H" (or a decimal number)
    int croptop = -1, cropbottom = -1, cropleft = -1, cropright = -1; // -1 and 0 = none
    QString vf; // filter chain, filters separated by ","
    // Deinterlacing before the crop and scaling: 1 always, 2 only interlaced sources (as the
    // stream says, else as its frames look); -1 and 0 never, as the ffmpeg tool.
    int deint = -1;
    // Loudness normalisation: the sound is measured first and brought to this integrated
    // loudness (LUFS, from -70 to -5) with its true peak at or below -1 dBTP; `vol` applies on
    // top. -1 and 0: the sound keeps its loudness.
    int loudness = -1;
    QString target; // "vcd", "svcd", "dvd" or empty
    TTargetNorm norm = TTargetNorm::Auto;
    // Frames pass through the encoder's OnCustomHook handler.
    bool CustomHook = false;
};

// Sets one field by its name from text, as a command line or a test writes it:
// FileName f acodec an vol ac ar ab vcodec vpre vn sn r vb crf passes s aspect croptop cropbottom
// cropleft cropright vf deint loudness target norm hook, and for the input: ss (start offset,
// microseconds),
// t (duration limit, microseconds), format (forced input format), ext (one ExtOptions line).
// Booleans accept 1/0, true/false, yes/no. Returns an error text, empty on success; "hook"
// sets CustomHook (its value names the handler, which the caller interprets).
QString setOptionByName(const QString& name, const QString& value, TInputOptions& in,
                        TOutputOptions& out);

} // namespace quarn
