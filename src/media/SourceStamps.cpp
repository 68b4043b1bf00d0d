/*
 * Applies the packet stamp repairs: admit() takes each packet through the presentation repair and
 * jump folding (discontinuous formats only), then the declared-length cut, then gap closing. Jump
 * state is kept per stream in m_tracks; gap state is shared by all streams through m_frontier and
 * m_gaps, and only m_gaps is read from other threads, under m_gapsLock. Bookkeeping is in
 * microseconds; changes are converted back to each stream's time base.
 */
#include "media/SourceStamps.h"

#include <cmath>

namespace quarn {

namespace {

int64_t micros(int64_t t, AVRational tb) {
    return av_rescale_q(t, tb, AV_TIME_BASE_Q);
}

// Magnitude test in either direction; a value exactly at the threshold is not beyond it.
bool beyond(int64_t micros, int64_t threshold) {
    return micros > threshold || micros < -threshold;
}

} // namespace

void SourceStamps::setUp(const AVFormatContext* ic, int64_t origin, int64_t startOffset,
                         std::function<void(const QString&)> log) {
    m_fileName = QString::fromUtf8(ic->url);
    m_log = std::move(log);
    m_origin = origin;
    m_foldJumps = ic->iformat->flags & AVFMT_TS_DISCONT;
    m_tracks.assign(ic->nb_streams, Track{});
    // A length guessed from the bit rate is no declaration; one stated by the container or
    // measured between the first and the last time stamps is. The margin leaves room for
    // streams that run a little past the container's length.
    if (ic->duration > 0 && (ic->duration_estimation_method == AVFMT_DURATION_FROM_STREAM ||
                             ic->duration_estimation_method == AVFMT_DURATION_FROM_PTS)) {
        m_declared = ic->duration;
        // Example: a stated 600 s with a start offset of 100 s leaves 500 s; the margin is the
        // larger of 2 s and a twentieth (25 s), so packets up to 525 s past the origin are kept.
        const int64_t left = std::max<int64_t>(0, ic->duration - std::max<int64_t>(startOffset, 0));
        m_contentEnd = left + std::max<int64_t>(2000000, left / 20);
    }
}

void SourceStamps::note(const QString& line) {
    // A badly damaged file could jump at every packet: the first lines tell the story.
    if (m_log && m_logged < 10) {
        ++m_logged;
        m_log(m_fileName + QStringLiteral(": ") + line);
    }
}

void SourceStamps::repairPresentation(const AVStream* st, Track& track, AVPacket* pkt) {
    if (pkt->pts == AV_NOPTS_VALUE || pkt->dts == AV_NOPTS_VALUE) {
        return;
    }
    // A sound distance is remembered; a damaged one is replaced by the last sound distance, which
    // is 0 before any, so an early damaged packet gets a pts equal to its dts.
    const int64_t distance = micros(pkt->pts - pkt->dts, st->time_base);
    if (!beyond(distance, kJumpThreshold)) {
        track.ptsAfterDts = distance;
        return;
    }
    pkt->pts = pkt->dts + av_rescale_q(track.ptsAfterDts, AV_TIME_BASE_Q, st->time_base);
    note(QStringLiteral("a presentation time of stream #%1 lies %2 s from its decoding time; "
                        "the usual distance is used")
             .arg(st->index)
             .arg(double(distance) / 1e6, 0, 'f', 3));
}

void SourceStamps::foldJump(const AVStream* st, Track& track, AVPacket* pkt) {
    const int64_t stamp = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    if (stamp == AV_NOPTS_VALUE) {
        return;
    }
    int64_t t = micros(stamp, st->time_base) + track.shift;
    // Example: next at 20 s and a packet at 80 s give a jump of 60 s; the shift drops by 60 s, so
    // this and every later packet of the stream follow right after its previous one.
    if (m_foldJumps && track.next != AV_NOPTS_VALUE && beyond(t - track.next, kJumpThreshold)) {
        const int64_t jump = t - track.next;
        track.shift -= jump;
        t -= jump;
        note(QStringLiteral("the time stamps of stream #%1 jump by %2 s; the jump is left out")
                 .arg(st->index)
                 .arg(double(jump) / 1e6, 0, 'f', 3));
    }
    if (track.shift != 0) {
        const int64_t shift = av_rescale_q(track.shift, AV_TIME_BASE_Q, st->time_base);
        if (pkt->pts != AV_NOPTS_VALUE) {
            pkt->pts += shift;
        }
        if (pkt->dts != AV_NOPTS_VALUE) {
            pkt->dts += shift;
        }
    }
    // next is kept after the shift, so the following packet is compared on the repaired time line;
    // a negative duration counts as 0.
    track.next = t + micros(std::max<int64_t>(pkt->duration, 0), st->time_base);
}

int64_t SourceStamps::fold(int64_t t) const {
    // Times inside a gap (a stray packet of another stream) go to its start.
    int64_t away = 0;
    // Example: one gap at 100 s of 3600 s maps 3800 s to 200 s, and 1000 s, inside it, to 100 s.
    for (const Gap& g : m_gaps) {
        if (t >= g.start + g.length) {
            away += g.length;
        } else if (t > g.start) {
            away += t - g.start;
        }
    }
    return t - away;
}

void SourceStamps::closeGaps(const AVStream* st, AVPacket* pkt) {
    // Decoding order is the order in the file: the decoding stamp decides, and both stamps
    // move by the same amount, so pictures keep their order.
    const int64_t key = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    if (key == AV_NOPTS_VALUE) {
        return;
    }
    const int64_t t = micros(key, st->time_base);
    // m_frontier is shared by all streams, so a gap opens only when a packet lies more than 5 s
    // past the end of everything read so far, not when one stream alone falls silent.
    if (m_frontier != AV_NOPTS_VALUE && t - m_frontier > kGapThreshold) {
        {
            std::lock_guard lock(m_gapsLock);
            m_gaps.push_back({m_frontier, t - m_frontier, fold(m_frontier) - m_origin});
        }
        note(QStringLiteral("the time stamps jump from %1 s to %2 s; the gap is closed while "
                            "converting")
                 .arg(double(m_frontier) / 1e6, 0, 'f', 3)
                 .arg(double(t) / 1e6, 0, 'f', 3));
    }
    // The frontier takes the later of the two stamps plus the duration, so a picture presented
    // after it is decoded moves the end to its presentation.
    const int64_t last = std::max(pkt->pts == AV_NOPTS_VALUE ? key : pkt->pts, key);
    const int64_t end = micros(last + std::max<int64_t>(pkt->duration, 0), st->time_base);
    m_frontier = m_frontier == AV_NOPTS_VALUE ? end : std::max(m_frontier, end);
    if (m_gaps.empty()) {
        return;
    }
    const int64_t shift = av_rescale_q(fold(t) - t, AV_TIME_BASE_Q, st->time_base);
    if (pkt->pts != AV_NOPTS_VALUE) {
        pkt->pts += shift;
    }
    if (pkt->dts != AV_NOPTS_VALUE) {
        pkt->dts += shift;
    }
}

int64_t SourceStamps::restoredShift(int64_t folded) const {
    std::lock_guard lock(m_gapsLock);
    int64_t shift = 0;
    for (const Gap& g : m_gaps) {
        // Example: one gap folded at 100 s and 3600 s long gives 3600 for a folded time of 150 s,
        // which lies at 3750 s of the source's time from the origin.
        if (folded >= g.folded) {
            shift += g.length;
        }
    }
    return shift;
}

int64_t SourceStamps::closedTotal() const {
    std::lock_guard lock(m_gapsLock);
    int64_t total = 0;
    for (const Gap& g : m_gaps) {
        total += g.length;
    }
    return total;
}

QStringList SourceStamps::closedGaps() const {
    std::lock_guard lock(m_gapsLock);
    QStringList lines;
    for (const Gap& g : m_gaps) {
        lines
            << QStringLiteral("a gap of %1 s in the time stamps").arg(std::llround(g.length / 1e6));
    }
    return lines;
}

bool SourceStamps::admit(const AVStream* st, AVPacket* pkt) {
    // Indices outside m_tracks skip the per-stream repairs but still pass the end check and gap
    // closing.
    if (size_t(st->index) < m_tracks.size() && m_foldJumps) {
        Track& track = m_tracks[size_t(st->index)];
        repairPresentation(st, track, pkt);
        foldJump(st, track, pkt);
    }
    // Beyond the declared length by its own stamps: left out before it could open a gap.
    const int64_t shown = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (m_contentEnd == AV_NOPTS_VALUE || shown == AV_NOPTS_VALUE ||
        micros(shown, st->time_base) - m_origin <= m_contentEnd) {
        closeGaps(st, pkt);
        return true;
    }
    if (!m_droppedPastEnd) {
        note(QStringLiteral("packets stamped beyond the declared length of %1 s are left out")
                 .arg(double(m_declared) / 1e6, 0, 'f', 3));
    }
    m_droppedPastEnd = true;
    return false;
}

} // namespace quarn
