// Move-only owners for the FFmpeg handles the media layer uses: one unique_ptr with a deleter
// per handle type. Resetting an empty owner is harmless, so teardown may run twice. Shared by
// the probe, the encoder and the player; none of these types is tied to a thread, but one
// handle must only be used by one thread at a time.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>
#include <memory>

namespace quarn::ff {

struct InputFormatDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// An output context owns its file: closing it closes the file first (when the muxer has one).
struct OutputFormatDeleter {
    void operator()(AVFormatContext* c) const {
        if (c->oformat && !(c->oformat->flags & AVFMT_NOFILE)) {
            avio_closep(&c->pb);
        }
        avformat_free_context(c);
    }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FilterGraphDeleter {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct DictionaryDeleter {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatDeleter>;
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

// AVDictionary is handed to FFmpeg by address and may be replaced by the call, so it is kept
// in a small owner with an accessor for that address rather than a unique_ptr.
class Dictionary {
public:
    Dictionary() = default;
    Dictionary(const Dictionary& other) { av_dict_copy(&m_dict, other.m_dict, 0); }
    Dictionary& operator=(const Dictionary& other) {
        if (this != &other) {
            av_dict_free(&m_dict);
            av_dict_copy(&m_dict, other.m_dict, 0);
        }
        return *this;
    }
    Dictionary(Dictionary&& other) noexcept : m_dict(other.m_dict) { other.m_dict = nullptr; }
    Dictionary& operator=(Dictionary&& other) noexcept {
        std::swap(m_dict, other.m_dict);
        return *this;
    }
    ~Dictionary() { av_dict_free(&m_dict); }

    void set(const char* key, const QString& value) {
        av_dict_set(&m_dict, key, value.toUtf8().constData(), 0);
    }
    void set(const char* key, long long value) { av_dict_set_int(&m_dict, key, value, 0); }
    QString get(const char* key) const {
        const AVDictionaryEntry* e = av_dict_get(m_dict, key, nullptr, 0);
        return e ? QString::fromUtf8(e->value) : QString();
    }
    bool contains(const char* key) const { return av_dict_get(m_dict, key, nullptr, 0); }
    // Entries left after an FFmpeg call consumed the ones it knew.
    QString keys() const {
        QString out;
        const AVDictionaryEntry* e = nullptr;
        while ((e = av_dict_get(m_dict, "", e, AV_DICT_IGNORE_SUFFIX))) {
            out += (out.isEmpty() ? "" : ", ") + QString::fromUtf8(e->key);
        }
        return out;
    }
    AVDictionary** address() { return &m_dict; }

private:
    AVDictionary* m_dict = nullptr;
};

inline FramePtr makeFrame() {
    return FramePtr(av_frame_alloc());
}
inline PacketPtr makePacket() {
    return PacketPtr(av_packet_alloc());
}

// The memory a frame holds on to: the sizes of the buffers it references.
inline int64_t frameBytes(const AVFrame* f) {
    int64_t bytes = 0;
    for (const AVBufferRef* b : f->buf) {
        bytes += b ? int64_t(b->size) : 0;
    }
    for (int i = 0; i < f->nb_extended_buf; ++i) {
        bytes += f->extended_buf[i]->size;
    }
    return bytes;
}

// FFmpeg's message for an error code.
inline QString errorText(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

} // namespace quarn::ff
