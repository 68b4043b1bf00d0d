#include "media/KeyframeSeek.h"

namespace quarn {

namespace {

// How far before the target each further attempt seeks, microseconds. Groups of pictures
// longer than the last step are searched from the file's start.
constexpr int64_t kBackoffs[] = {0, 500000, 2000000, 8000000, 30000000};
// While looking for the key frame, a packet of any stream this far past the target ends the
// attempt: the key frame must lie further back.
constexpr int64_t kScanPastTarget = 3000000;

enum class Scan { Found, TooLate };

int64_t micros(int64_t t, AVRational tb) {
    return t == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(t, tb, AV_TIME_BASE_Q);
}

// Reads from where a seek left ic until the first key frame of the picture. Packets of other
// streams read on the way are kept; pictures before the key frame are left out, since they
// cannot be decoded without the frames before them.
Scan scanToKeyframe(AVFormatContext* ic, int videoIndex, int64_t target,
                    std::deque<ff::PacketPtr>& readAhead) {
    for (;;) {
        ff::PacketPtr pkt = ff::makePacket();
        if (!pkt || av_read_frame(ic, pkt.get()) < 0) {
            return Scan::TooLate;
        }
        const AVRational tb = ic->streams[pkt->stream_index]->time_base;
        const int64_t shown = micros(pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts, tb);
        const int64_t decoded = micros(pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts, tb);
        if (pkt->stream_index != videoIndex) {
            if (shown != AV_NOPTS_VALUE && shown > target + kScanPastTarget) {
                return Scan::TooLate;
            }
            readAhead.push_back(std::move(pkt));
            continue;
        }
        if ((pkt->flags & AV_PKT_FLAG_KEY) && shown != AV_NOPTS_VALUE && shown <= target) {
            readAhead.push_back(std::move(pkt));
            return Scan::Found;
        }
        // Every later picture is decoded after this one, so it is shown after it too.
        if (decoded != AV_NOPTS_VALUE && decoded > target) {
            return Scan::TooLate;
        }
    }
}

} // namespace

bool seekToKeyframeBefore(AVFormatContext* ic, int videoIndex, int64_t target,
                          std::deque<ff::PacketPtr>& readAhead) {
    readAhead.clear();
    if (videoIndex < 0) {
        return avformat_seek_file(ic, -1, INT64_MIN, target, target, 0) >= 0;
    }
    const int64_t fileStart = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    for (const int64_t backoff : kBackoffs) {
        const int64_t ts = target - backoff;
        if (ts <= fileStart) {
            break;
        }
        if (avformat_seek_file(ic, -1, INT64_MIN, ts, ts, 0) < 0) {
            continue;
        }
        if (scanToKeyframe(ic, videoIndex, target, readAhead) == Scan::Found) {
            return true;
        }
        readAhead.clear();
    }
    // From the file's start everything decodes, whatever its first packet is.
    return avformat_seek_file(ic, -1, INT64_MIN, fileStart, fileStart, 0) >= 0 ||
           avformat_seek_file(ic, -1, 0, 0, 0, AVSEEK_FLAG_BYTE) >= 0;
}

} // namespace quarn
