// Loudness normalisation of a conversion's sound: a measuring pass over the part of the source
// that is converted (EBU R128 integrated loudness and true peak, libavfilter's ebur128), and the
// filters that then bring each sound track to the target.
//
// Why not loudnorm: in its linear mode it is a plain gain, and it takes that mode only for a
// source whose loudness range is above 0 LU and within its target range, so a steady tone
// falls into its dynamic mode; the dynamic mode missed the target by 1.5 LU on a quiet
// recording with loud clicks. Here the gain is linear wherever it keeps the true peak at the
// ceiling; where it does not, an oversampled limiter after the gain holds the peaks, and a
// second measuring pass, over the gain and the limiter, tells how much loudness the limiter
// took away, which the gain then adds back (the clicks stay limited).
//
// measureLoudness runs on the task's thread; the rest are pure functions, any thread.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace quarn {

// The highest true peak the filters give the sound, dBTP. The output must stay at or below
// -1 dBTP, and encoding adds to the peaks: going back to the output's rate added 0.5 dB to what
// the limiter held, and FFmpeg's AAC encoder up to 1.6 dB more on the limited clicks of a quiet,
// hissy home video whose sound was AAC already (at -2 dBTP it came out at -0.2 dBTP, at -3 dBTP
// at -1.1 dBTP, at -4 dBTP at -2.9 dBTP at most); the MP3 and Vorbis encoders added less.
inline constexpr double kLoudnessCeiling = -4.0;
// Loudness at or below this is silence to EBU R128 (nothing above its gate): left as it is.
inline constexpr double kSilenceLoudness = -70.0;
// The targets the engine takes, LUFS.
inline constexpr int kLowestLoudnessTarget = -70;
inline constexpr int kHighestLoudnessTarget = -5;

struct LoudnessFacts {
    double integrated = kSilenceLoudness; // LUFS
    double truePeak = -144.0;             // dBTP
};

// How a track is brought to the target: a gain in dB, and whether the limiter follows it.
struct LoudnessGain {
    double gainDb = 0.0;
    bool limited = false;
    bool none = true; // silence: nothing is changed
};

// The gain a track measured as `facts` needs to reach `target` LUFS; limited when the plain
// gain would take its true peak above the ceiling.
LoudnessGain loudnessGain(int target, const LoudnessFacts& facts);
// After a second pass over the limited gain measured `limited`: the gain that lands on target.
LoudnessGain correctedGain(int target, const LoudnessGain& first, const LoudnessFacts& limited);
// The filters of `gain` for a track of `sampleRate` Hz: "volume=…dB", and for a limited gain
// the limiter at four times the rate, so that it holds the peaks between the samples too. The
// rate is left as the limiter leaves it; the resampling after the chain brings it back.
// Empty when nothing changes.
QString loudnessFilters(const LoudnessGain& gain, int sampleRate);

// What a measuring pass reads: the converted part of the source and its sound tracks.
struct LoudnessRequest {
    QString fileName;
    QString forcedFormat;
    QList<int> streams;    // input stream indexes
    QList<QString> chains; // per stream, filters before the measurement (empty = none)
    int64_t origin = 0;    // where the converted part starts on the file's time line, us
    int64_t limit = -1;    // its length, us; -1 = to the end
};

// Measures each requested stream's integrated loudness and true peak over the converted part.
// `stop` is asked between packets (it holds the pass while the task is paused; true ends it);
// `progress` is told how far the pass has read, in microseconds from the origin. Returns an
// empty list when stopped. Throws FFmpegException when the file or a decoder cannot be opened.
QList<LoudnessFacts> measureLoudness(const LoudnessRequest& request,
                                     const std::function<bool()>& stop,
                                     const std::function<void(int64_t)>& progress);

} // namespace quarn
