#include "media/FrameSampler.h"

#include "media/FFmpegException.h"
#include "media/FilterGraph.h"
#include "media/KeyframeSeek.h"
#include "media/MediaInput.h"
#include "media/SourcePicture.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstring>
#include <deque>

namespace quarn {

namespace {

// Frames decoded after a seek before the wanted time is given up on: the last one decoded is
// taken then.
constexpr int MaxFramesPerSample = 250;

// The first frame at or after `target` (microseconds on the file's time line), or the last one
// before it when the stream ends or too many come before it; null when none decodes.
ff::FramePtr frameAt(AVFormatContext* ic, AVCodecContext* dec, int video, int64_t target) {
    std::deque<ff::PacketPtr> readAhead;
    seekToKeyframeBefore(ic, video, target, readAhead);
    avcodec_flush_buffers(dec);
    const AVRational tb = ic->streams[video]->time_base;
    ff::FramePtr kept;
    ff::FramePtr frame = ff::makeFrame();
    ff::PacketPtr pkt = ff::makePacket();
    int decoded = 0;
    // Takes the frames the decoder has ready; true once the wanted one is kept.
    auto receive = [&] {
        while (avcodec_receive_frame(dec, frame.get()) >= 0) {
            kept = std::move(frame);
            frame = ff::makeFrame();
            const int64_t t = ff::streamTimeToMicros(kept->best_effort_timestamp, tb);
            if ((t >= 0 && t >= target) || ++decoded >= MaxFramesPerSample) {
                return true;
            }
        }
        return false;
    };
    while (true) {
        if (!readAhead.empty()) {
            pkt = std::move(readAhead.front());
            readAhead.pop_front();
        } else if (av_read_frame(ic, pkt.get()) < 0) {
            avcodec_send_packet(dec, nullptr);
            break;
        }
        if (pkt->stream_index == video) {
            avcodec_send_packet(dec, pkt.get());
            if (receive()) {
                return kept;
            }
        }
        av_packet_unref(pkt.get());
    }
    receive();
    return kept;
}

// The frame as a viewer sees it, in grey; null when the filters refuse it.
QImage greyPicture(const AVStream* st, AVFrame* frame) {
    VideoSourceParams src;
    src.width = frame->width;
    src.height = frame->height;
    src.format = AVPixelFormat(frame->format);
    src.timeBase = st->time_base;
    src.sampleAspect = frame->sample_aspect_ratio;
    FilterGraph graph;
    try {
        graph.initVideo(src, joinFilters({uprightFilters(st), toneMapFilters(st->codecpar),
                                          QStringLiteral("format=gray")}));
    } catch (const FFmpegException&) {
        return {};
    }
    ff::FramePtr out = ff::makeFrame();
    if (graph.push(frame) < 0 || graph.push(nullptr) < 0 || graph.pull(out.get()) < 0) {
        return {};
    }
    QImage image(out->width, out->height, QImage::Format_Grayscale8);
    for (int y = 0; y < out->height; ++y) {
        std::memcpy(image.scanLine(y), out->data[0] + ptrdiff_t(y) * out->linesize[0],
                    size_t(out->width));
    }
    return image;
}

} // namespace

QList<QImage> sampleGreyFrames(const QString& fileName, int count, const std::atomic<bool>* stop) {
    ff::InputFormatPtr ic = ff::openInput(fileName, QString());
    if (!ic) {
        return {};
    }
    const int video = ff::firstStream(ic.get(), AVMEDIA_TYPE_VIDEO);
    if (video < 0) {
        return {};
    }
    const AVStream* st = ic->streams[video];
    ff::CodecContextPtr dec = ff::openDecoder(st);
    if (!dec) {
        return {};
    }
    const int64_t start = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    const int64_t duration = ic->duration > 0 ? ic->duration : 0;
    QList<QImage> frames;
    for (int i = 0; i < count && !(stop && stop->load()); ++i) {
        const int64_t target = start + duration * (2 * i + 1) / (2 * count);
        ff::FramePtr frame = frameAt(ic.get(), dec.get(), video, target);
        if (frame) {
            if (QImage grey = greyPicture(st, frame.get()); !grey.isNull()) {
                frames << grey;
            }
        }
    }
    return frames;
}

} // namespace quarn
