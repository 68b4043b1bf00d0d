/*
 * Builds one libavfilter graph running from a buffer source, through a filter chain given as text,
 * to a buffer sink, and then moves frames through it. initVideo or initAudio turns the source's
 * parameters into the source filter's argument string and calls finish. finish allocates a new
 * graph, creates the source and sink, joins them to the chain's open ends and configures the
 * graph, throwing FFmpegException on any failure. After that, push feeds frames, close ends the
 * stream and pull takes the filtered frames.
 */
#include "media/FilterGraph.h"

#include "media/FFmpegException.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace quarn {

namespace {

struct InOutDeleter {
    void operator()(AVFilterInOut* p) const { avfilter_inout_free(&p); }
};
using InOutPtr = std::unique_ptr<AVFilterInOut, InOutDeleter>;

// Throws when the code is negative, with the context first and FFmpeg's message after it, as in
// "Invalid filter chain "x": ...".
void check(int ret, const QString& what) {
    if (ret < 0) {
        throw FFmpegException(what + QStringLiteral(": ") + ff::errorText(ret));
    }
}

} // namespace

void FilterGraph::initVideo(const VideoSourceParams& src, const QString& chain) {
    AVRational sar = src.sampleAspect;
    // A ratio with any non-positive part becomes 0/1, so the argument string never holds a
    // negative ratio or a zero denominator.
    if (sar.num <= 0 || sar.den <= 0) {
        sar = AVRational{0, 1};
    }
    QString args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=%6/%7")
                       .arg(src.width)
                       .arg(src.height)
                       .arg(int(src.format))
                       .arg(src.timeBase.num)
                       .arg(src.timeBase.den)
                       .arg(sar.num)
                       .arg(sar.den ? sar.den : 1);
    if (src.frameRate.num > 0 && src.frameRate.den > 0) {
        args += QStringLiteral(":frame_rate=%1/%2").arg(src.frameRate.num).arg(src.frameRate.den);
    }
    finish("buffer", args, "buffersink", chain);
}

void FilterGraph::initAudio(const AudioSourceParams& src, const QString& chain, int frameSize) {
    char layout[128] = {};
    av_channel_layout_describe(&src.layout, layout, sizeof layout);
    const QString args = QStringLiteral("time_base=%1/%2:sample_rate=%3:sample_fmt=%4:"
                                        "channel_layout=%5")
                             .arg(src.timeBase.num)
                             .arg(src.timeBase.den)
                             .arg(src.sampleRate)
                             .arg(QString::fromUtf8(av_get_sample_fmt_name(src.format)))
                             .arg(QString::fromUtf8(layout));
    finish("abuffer", args, "abuffersink", chain);
    // This needs the sink, which exists only once finish has run.
    if (frameSize > 0) {
        av_buffersink_set_frame_size(m_sink, unsigned(frameSize));
    }
}

AudioSourceParams decodedAudio(const AVCodecContext* dec, AVRational timeBase) {
    AudioSourceParams src;
    src.sampleRate = dec->sample_rate;
    src.format = dec->sample_fmt;
    av_channel_layout_copy(&src.layout, &dec->ch_layout);
    // A layout with unspecified order and n channels is replaced by the default layout for n, so 2
    // becomes stereo. n is read first because uninit clears the layout.
    if (src.layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int n = src.layout.nb_channels;
        av_channel_layout_uninit(&src.layout);
        av_channel_layout_default(&src.layout, n);
    }
    src.timeBase = timeBase;
    return src;
}

// For example, a'b is quoted to 'a'\''b' and then escaped to \'a\'\\\'\'b\'.
QString filterChainValue(const QString& value) {
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    quoted = QLatin1Char('\'') + quoted + QLatin1Char('\'');
    QString escaped;
    for (const QChar c : quoted) {
        if (QStringLiteral("\\'[],;").contains(c)) {
            escaped += QLatin1Char('\\');
        }
        escaped += c;
    }
    return escaped;
}

void FilterGraph::finish(const char* sourceName, const QString& sourceArgs, const char* sinkName,
                         const QString& chain) {
    m_graph.reset(avfilter_graph_alloc());
    // These are cleared before anything can throw, so a failed init never leaves pointers into the
    // graph that reset just freed.
    m_source = m_sink = nullptr;
    // An empty chain becomes a pass-through filter. Names starting with 'a' (abuffer) pick anull.
    m_chain = chain.isEmpty() ? QString::fromUtf8(sourceName[0] == 'a' ? "anull" : "null") : chain;
    if (!m_graph) {
        throw FFmpegException("Cannot allocate a filter graph");
    }
    // The same scaler quality as the ffmpeg tool, for scale filters and format conversions.
    m_graph->scale_sws_opts = av_strdup("flags=bicubic");
    check(avfilter_graph_create_filter(&m_source, avfilter_get_by_name(sourceName), "in",
                                       sourceArgs.toUtf8().constData(), nullptr, m_graph.get()),
          QStringLiteral("Cannot create the filter source (%1)").arg(sourceArgs));
    check(avfilter_graph_create_filter(&m_sink, avfilter_get_by_name(sinkName), "out", nullptr,
                                       nullptr, m_graph.get()),
          QStringLiteral("Cannot create the filter sink"));

    InOutPtr outputs(avfilter_inout_alloc());
    InOutPtr inputs(avfilter_inout_alloc());
    if (!outputs || !inputs) {
        throw FFmpegException("Cannot allocate the filter graph's ends");
    }
    outputs->name = av_strdup("in");
    outputs->filter_ctx = m_source;
    outputs->pad_idx = 0;
    outputs->next = nullptr;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = m_sink;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    // Released so the parser can take and change the lists. Whatever it leaves behind is freed
    // right after, before check can throw.
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    const int ret =
        avfilter_graph_parse_ptr(m_graph.get(), m_chain.toUtf8().constData(), &in, &out, nullptr);
    avfilter_inout_free(&in);
    avfilter_inout_free(&out);
    check(ret, QStringLiteral("Invalid filter chain \"%1\"").arg(m_chain));
    check(avfilter_graph_config(m_graph.get(), nullptr),
          QStringLiteral("Cannot set up the filter chain \"%1\"").arg(m_chain));
}

int FilterGraph::push(AVFrame* frame) {
    // With KEEP_REF the source takes its own reference, so the caller's frame stays filled and
    // remains the caller's to unref.
    return av_buffersrc_add_frame_flags(m_source, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
}

// Without a pts, a null frame ends the stream at the last frame's time. Otherwise the stream ends
// at pts, and PUSH runs the filters at once.
int FilterGraph::close(int64_t pts) {
    if (pts == AV_NOPTS_VALUE) {
        return av_buffersrc_add_frame(m_source, nullptr);
    }
    return av_buffersrc_close(m_source, pts, AV_BUFFERSRC_FLAG_PUSH);
}

int FilterGraph::pull(AVFrame* frame) {
    return av_buffersink_get_frame(m_sink, frame);
}

} // namespace quarn
