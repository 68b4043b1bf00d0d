// One libavfilter graph from a buffer source through a filter chain given as text to a buffer
// sink, for video or audio. Used on the thread that runs the conversion (or the player's
// decoding thread); not shared.
#pragma once

#include "media/ffwrap.h"

#include <QString>

namespace quarn {

struct VideoSourceParams {
    int width = 0, height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    AVRational timeBase{1, 25};
    AVRational sampleAspect{0, 1};
    AVRational frameRate{0, 1};
};

struct AudioSourceParams {
    int sampleRate = 0;
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    AVChannelLayout layout{};
    AVRational timeBase{1, 44100};
};

// What `dec` gives, as an audio buffer source takes it: a layout of no known order becomes the
// usual one of its channel count. The layout is the caller's to uninit.
AudioSourceParams decodedAudio(const AVCodecContext* dec, AVRational timeBase);

// `value` written as one option value inside a filter chain's text: quoted for the filter's
// option parser, then escaped for the chain's parser, so that any text (a file name with
// quotes, colons, commas or brackets) reaches the filter as it stands.
QString filterChainValue(const QString& value);

class FilterGraph {
public:
    // chain: filters separated by ","; empty = pass through. Throws FFmpegException naming the
    // chain when it cannot be parsed or configured.
    void initVideo(const VideoSourceParams& src, const QString& chain);
    // frameSize > 0: every frame the sink gives holds exactly that many samples (the last may
    // hold fewer).
    void initAudio(const AudioSourceParams& src, const QString& chain, int frameSize);

    // Feeds a frame (nullptr = end of stream). Returns FFmpeg's code.
    int push(AVFrame* frame);
    // Signals the end of the stream at pts (in the source's time base; AV_NOPTS_VALUE = at
    // the last frame's time).
    int close(int64_t pts);
    // Takes the next filtered frame: 0, AVERROR(EAGAIN) or AVERROR_EOF.
    int pull(AVFrame* frame);

    AVFilterContext* sink() const { return m_sink; }

private:
    void finish(const char* sourceName, const QString& sourceArgs, const char* sinkName,
                const QString& chain);

    ff::FilterGraphPtr m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    QString m_chain;
};

} // namespace quarn
