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
// - Gaps: where every converted stream jumps ahead by more than kGapThreshold (a recording
//   paused for an hour), the gap is closed for the decoders and filters, so that the frame
//   rate and sound steps do not fill it with copies of one picture and with silence. The
//   output stage either opens it again (restoredShift: containers that keep time stamps) or
//   keeps it closed and tells so (constant-rate containers).
// admit() is called by the conversion's input stage; restoredShift() and the gap totals may
// be asked from any thread of the same conversion.
#pragma once

#include "media/ffwrap.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

namespace quarn {

class SourceStamps {
public:
    static constexpr int64_t kJumpThreshold = 10 * 1000000; // microseconds
    static constexpr int64_t kGapThreshold = 5 * 1000000;   // microseconds

    // ic: the opened source; origin: where the output's time 0 lies in it, and startOffset
    // how far that is past the file's start (microseconds). log receives one line per repair.
    void setUp(const AVFormatContext* ic, int64_t origin, int64_t startOffset,
               std::function<void(const QString&)> log);

    // Shifts the packet of stream st by the jumps folded so far, folding a new one. Returns
    // false when the packet lies beyond the declared length and must be left out.
    bool admit(const AVStream* st, AVPacket* pkt);

    // How far a time of the closed time line (microseconds from the origin) lies from the
    // source's own: the length of every gap closed before it.
    int64_t restoredShift(int64_t folded) const;
    // The gaps closed so far: their total length (microseconds) and one line each, "a gap of
    // 3598 s in the time stamps" (the caller says what became of them).
    int64_t closedTotal() const;
    QStringList closedGaps() const;

private:
    struct Gap {
        int64_t start = 0;  // source time where the stamps stopped, microseconds
        int64_t length = 0; // until they went on
        int64_t folded = 0; // where that lies on the closed time line, from the origin
    };
    int64_t fold(int64_t t) const; // a source time on the closed time line (not from the origin)
    void closeGaps(const AVStream* st, AVPacket* pkt);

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
    // The end of the furthest packet read, source time in microseconds; unset before the first.
    int64_t m_frontier = AV_NOPTS_VALUE;
    mutable std::mutex m_gapsLock; // m_gaps is read by the output stage's thread
    std::vector<Gap> m_gaps;       // in source order
};

} // namespace quarn
