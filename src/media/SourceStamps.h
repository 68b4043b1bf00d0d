// Time stamp repairs for damaged sources, applied to every packet a conversion reads before it
// is decoded. Two guards against a conversion that writes hours of repeated frames:
// - Formats whose time stamps may jump (FFmpeg flags them AVFMT_TS_DISCONT: program and
//   transport streams …): a jump beyond kJumpThreshold is folded away by shifting the later
//   packets of that stream, as the ffmpeg tool does with its discontinuity threshold. Each
//   stream keeps its own shift: streams are interleaved some way apart in the file, so one
//   shift for the whole file would be undone by the stream whose jump is still to come. A
//   presentation stamp that lies that far from its packet's decoding stamp is damaged and
//   takes the stream's usual distance between the two instead.
// - A source that declares its length: packets stamped well beyond it are left out.
// Used by one conversion on its worker thread.
#pragma once

#include "media/ffwrap.h"

#include <QString>
#include <functional>
#include <vector>

namespace quarn {

class SourceStamps {
public:
    static constexpr int64_t kJumpThreshold = 10 * 1000000; // microseconds

    // ic: the opened source; origin: where the output's time 0 lies in it, and startOffset
    // how far that is past the file's start (microseconds). log receives one line per repair.
    void setUp(const AVFormatContext* ic, int64_t origin, int64_t startOffset,
               std::function<void(const QString&)> log);

    // Shifts the packet of stream st by the jumps folded so far, folding a new one. Returns
    // false when the packet lies beyond the declared length and must be left out.
    bool admit(const AVStream* st, AVPacket* pkt);

private:
    // Microseconds, per stream.
    struct Track {
        int64_t next = AV_NOPTS_VALUE; // where the next packet should lie (after the shift)
        int64_t shift = 0;             // added to every packet's stamps
        int64_t ptsAfterDts = 0;       // the last sound distance from decoding to presentation
    };

    void note(const QString& line);
    void repairPresentation(const AVStream* st, Track& track, AVPacket* pkt);
    void foldJump(const AVStream* st, Track& track, AVPacket* pkt);

    QString m_fileName;
    std::function<void(const QString&)> m_log;
    int m_logged = 0;
    bool m_foldJumps = false;
    int64_t m_origin = 0;
    // Where packets stop being converted, microseconds from the origin; unset without a
    // declared length.
    int64_t m_contentEnd = AV_NOPTS_VALUE;
    int64_t m_declared = 0;
    bool m_droppedPastEnd = false;
    std::vector<Track> m_tracks; // by stream index
};

} // namespace quarn
