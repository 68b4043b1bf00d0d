#include "media/SourceStamps.h"

namespace quarn {

namespace {

int64_t micros(int64_t t, AVRational tb) {
    return av_rescale_q(t, tb, AV_TIME_BASE_Q);
}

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
    track.next = t + micros(std::max<int64_t>(pkt->duration, 0), st->time_base);
}

bool SourceStamps::admit(const AVStream* st, AVPacket* pkt) {
    if (size_t(st->index) < m_tracks.size() && m_foldJumps) {
        Track& track = m_tracks[size_t(st->index)];
        repairPresentation(st, track, pkt);
        foldJump(st, track, pkt);
    }
    const int64_t shown = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (m_contentEnd == AV_NOPTS_VALUE || shown == AV_NOPTS_VALUE ||
        micros(shown, st->time_base) - m_origin <= m_contentEnd) {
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
