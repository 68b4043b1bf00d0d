#include "media/StreamSetup.h"

#include "media/FFmpegException.h"
#include "media/FilterGraph.h"
#include "media/SourcePicture.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/pixdesc.h>
}

#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

namespace quarn {

namespace {

QString seconds(int64_t micros) {
    return QString::number(double(micros) / 1e6, 'f', 6);
}

AVPixelFormat choosePixelFormat(const OutputPlan& plan, AVPixelFormat source, int height) {
    const AVCodec* codec = plan.videoCodec;
    if (plan.pixelFormat != AV_PIX_FMT_NONE) {
        return plan.pixelFormat;
    }
    if (codec->id == AV_CODEC_ID_DVVIDEO) {
        // DV25: 4:1:1 for the 480-line (NTSC) system, 4:2:0 for the 576-line one.
        return height == 480 ? AV_PIX_FMT_YUV411P : AV_PIX_FMT_YUV420P;
    }
    if (!codec->pix_fmts) {
        return source;
    }
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == source) {
            return source;
        }
    }
    return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, source, 0, nullptr);
}

AVRational chooseFrameRate(const OutputPlan& plan, AVFormatContext* ic, AVStream* in) {
    AVRational rate = plan.frameRate;
    if (rate.num <= 0 || rate.den <= 0) {
        rate = av_guess_frame_rate(ic, in, nullptr);
    }
    if (rate.num <= 0 || rate.den <= 0) {
        rate = AVRational{25, 1};
    }
    if (plan.videoCodec->supported_framerates) {
        const AVRational* list = plan.videoCodec->supported_framerates;
        rate = list[av_find_nearest_q_idx(rate, list)];
    }
    // Several encoders store the time base in 16 bits.
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
    return rate;
}

} // namespace

bool outputCarriesHdr(const OutputPlan& plan, AVPixelFormat pixelFormat) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(pixelFormat);
    const bool deep = desc && desc->comp[0].depth >= 10;
    const AVCodecID codec = plan.videoCodec->id;
    const char* container = plan.format->name;
    return deep && (codec == AV_CODEC_ID_HEVC || codec == AV_CODEC_ID_AV1) &&
           (std::strcmp(container, "matroska") == 0 || std::strcmp(container, "mp4") == 0);
}

QString sourcePictureFilters(const OutputPlan& plan, const AVStream* in, AVPixelFormat decoded,
                             int height) {
    const bool toneMap = carriesHdr(in->codecpar) &&
                         !outputCarriesHdr(plan, choosePixelFormat(plan, decoded, height));
    return joinFilters({uprightFilters(in), toneMap ? toneMapFilters(in->codecpar) : QString()});
}

VideoEncoderSetup planVideo(const OutputPlan& plan, AVFormatContext* ic, AVStream* in,
                            const VideoSourceParams& picture, int64_t limit, int64_t origin,
                            int frameHeight) {
    VideoEncoderSetup setup;
    QStringList chain;
    if (limit != kUnsetTime) {
        chain << QStringLiteral("trim=end=%1").arg(seconds(limit));
    }
    // Fields are woven before the picture is cropped or scaled, which would mix them.
    const QString deinterlace = deinterlaceFilters(in, plan.deinterlace);
    if (!deinterlace.isEmpty()) {
        chain << deinterlace;
    }
    if (carriesHdr(in->codecpar)) {
        // A picture still deep enough for HDR here was not tone-mapped (sourcePictureFilters).
        setup.keepsHdr =
            outputCarriesHdr(plan, choosePixelFormat(plan, picture.format, picture.height));
        if (setup.keepsHdr) {
            setup.primaries = in->codecpar->color_primaries;
            setup.transfer = in->codecpar->color_trc;
            setup.matrix = in->codecpar->color_space;
            setup.range = in->codecpar->color_range;
        } else {
            setup.primaries = AVCOL_PRI_BT709;
            setup.transfer = AVCOL_TRC_BT709;
            setup.matrix = AVCOL_SPC_BT709;
            setup.range = AVCOL_RANGE_MPEG;
        }
    }
    const int w = picture.width, h = picture.height;
    int cw = w, ch = h;
    if (plan.cropTop || plan.cropBottom || plan.cropLeft || plan.cropRight) {
        cw = w - plan.cropLeft - plan.cropRight;
        ch = h - plan.cropTop - plan.cropBottom;
        chain << QStringLiteral("crop=%1:%2:%3:%4:exact=1")
                     .arg(cw)
                     .arg(ch)
                     .arg(plan.cropLeft)
                     .arg(plan.cropTop);
    }
    if (plan.width > 0 && plan.height > 0 && (plan.width != cw || plan.height != ch)) {
        chain << QStringLiteral("scale=%1:%2").arg(plan.width).arg(plan.height);
    }
    QStringList drawn;
    if (plan.drawnSubtitle >= 0) {
        // The subtitle filter reads its track from the source and looks its lines up by the
        // frames' source times: the frames leave the trim's shift for that filter only.
        const int64_t shift = av_rescale_q(origin, AV_TIME_BASE_Q, in->time_base);
        drawn << QStringLiteral("setpts=PTS+%1").arg(shift)
              << QStringLiteral("subtitles=filename=%1:stream_index=%2")
                     .arg(filterChainValue(plan.burnSource))
                     .arg(plan.drawnSubtitle)
              << QStringLiteral("setpts=PTS-%1").arg(shift);
    }
    const qsizetype drawnAt = chain.size();
    if (plan.aspect.num > 0) {
        // The display aspect ratio of the picture as scaled, before `vf` pads it: a letterbox
        // then keeps the picture's shape and the bars add to the frame.
        chain << QStringLiteral("setdar=%1/%2:max=65535").arg(plan.aspect.num).arg(plan.aspect.den);
    }
    if (!plan.vf.isEmpty()) {
        chain << plan.vf;
    }
    setup.frameRate = chooseFrameRate(plan, ic, in);
    chain << QStringLiteral("fps=fps=%1/%2:start_time=0")
                 .arg(setup.frameRate.num)
                 .arg(setup.frameRate.den);
    if (frameHeight <= 0) {
        frameHeight = plan.height > 0 ? plan.height : ch;
    }
    setup.pixelFormat = choosePixelFormat(plan, picture.format, frameHeight);
    chain << QStringLiteral("format=pix_fmts=%1")
                 .arg(QString::fromUtf8(av_get_pix_fmt_name(setup.pixelFormat)));
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(setup.pixelFormat);
    setup.needsEvenSize =
        (plan.videoCodec->id == AV_CODEC_ID_H264 || plan.videoCodec->id == AV_CODEC_ID_HEVC) &&
        desc && (desc->log2_chroma_w || desc->log2_chroma_h);
    setup.chain = chain.join(',');
    setup.drawnChain = (chain.mid(0, drawnAt) + drawn + chain.mid(drawnAt)).join(',');
    return setup;
}

bool keepsTimeStamps(const AVOutputFormat* format) {
    static const char* const keeping[] = {"matroska", "webm", "mp4", "mov",  "ipod",
                                          "psp",      "3gp",  "3g2", "ismv", "f4v"};
    for (const char* name : keeping) {
        if (std::strcmp(format->name, name) == 0) {
            return true;
        }
    }
    return false;
}

AudioEncoderSetup planAudio(const OutputPlan& plan, const AVCodecContext* dec, int64_t limit,
                            const QString& loudness) {
    AudioEncoderSetup setup;
    const AVCodec* codec = plan.audioCodec;

    setup.sampleFormat = dec->sample_fmt;
    if (codec->sample_fmts) {
        bool found = false;
        for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
            found = found || *f == dec->sample_fmt;
        }
        if (!found) {
            setup.sampleFormat = codec->sample_fmts[0];
        }
    }

    setup.sampleRate = plan.sampleRate > 0 ? plan.sampleRate : dec->sample_rate;
    if (codec->supported_samplerates) {
        int best = codec->supported_samplerates[0];
        for (const int* r = codec->supported_samplerates; *r; ++r) {
            if (std::abs(*r - setup.sampleRate) < std::abs(best - setup.sampleRate)) {
                best = *r;
            }
        }
        setup.sampleRate = best;
    }

    const int wanted = plan.channels > 0 ? plan.channels : dec->ch_layout.nb_channels;
    AVChannelLayout layout{};
    if (codec->ch_layouts) {
        const AVChannelLayout* best = nullptr;
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
            if (!av_channel_layout_compare(l, &dec->ch_layout) && l->nb_channels == wanted) {
                best = l;
                break;
            }
            if (!best || std::abs(l->nb_channels - wanted) < std::abs(best->nb_channels - wanted)) {
                best = l;
            }
        }
        av_channel_layout_copy(&layout, best);
    } else if (wanted == dec->ch_layout.nb_channels &&
               dec->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_copy(&layout, &dec->ch_layout);
    } else {
        av_channel_layout_default(&layout, wanted);
    }
    char name[128] = {};
    av_channel_layout_describe(&layout, name, sizeof name);
    av_channel_layout_uninit(&layout);
    setup.layout = QString::fromUtf8(name);

    QStringList chain;
    if (limit != kUnsetTime) {
        chain << QStringLiteral("atrim=end=%1").arg(seconds(limit));
    }
    if (!loudness.isEmpty()) {
        chain << loudness;
    }
    if (plan.volume != 256) {
        chain << QStringLiteral("volume=%1").arg(QString::number(plan.volume / 256.0, 'f', 6));
    }
    // Output audio starts at 0 like the video, and gaps in the source are filled, so sound and
    // picture stay together over the whole file.
    chain << QStringLiteral("aresample=%1:async=1:first_pts=0").arg(setup.sampleRate);
    chain << QStringLiteral("aformat=sample_fmts=%1:sample_rates=%2:channel_layouts=%3")
                 .arg(QString::fromUtf8(av_get_sample_fmt_name(setup.sampleFormat)))
                 .arg(setup.sampleRate)
                 .arg(setup.layout);
    setup.chain = chain.join(',');
    return setup;
}

namespace {

// Opens `enc` with the options the plan gives; FFmpeg's return code.
int openEncoder(AVCodecContext* enc, const AVCodec* codec, const ff::Dictionary& options) {
    ff::Dictionary opts = options;
    if (!opts.contains("threads")) {
        opts.set("threads", "auto");
    }
    if (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) {
        opts.set("strict", "experimental");
    }
    return avcodec_open2(enc, codec, opts.address());
}

// Whether the encoder opens with the same options when `configure` sets up its context; asked
// only after it refused, to tell which setting it refused. The encoder's complaints go to the
// debug level here: they repeat the refusal already told.
bool opensWith(const AVCodec* codec, const ff::Dictionary& options,
               const std::function<void(AVCodecContext*)>& configure) {
    ff::CodecContextPtr trial(avcodec_alloc_context3(codec));
    if (!trial) {
        return false;
    }
    trial->log_level_offset = AV_LOG_DEBUG - AV_LOG_ERROR;
    configure(trial.get());
    return openEncoder(trial.get(), codec, options) >= 0;
}

FFmpegException refusal(const AVCodec* codec, int ret, TErrorKind kind) {
    return FFmpegException(QStringLiteral("Error while opening encoder '%1' - maybe incorrect "
                                          "parameters such as bit rate, rate, width or height: %2")
                               .arg(QString::fromUtf8(codec->name), ff::errorText(ret)),
                           kind);
}

// FFmpeg lists no frame sizes an encoder takes, though some take only a few (H.263 its five,
// DV the sizes of its systems): these are the ones such an encoder is tried with, smallest
// first, after it refused the size asked for.
struct FrameSize {
    int width, height;
};
constexpr FrameSize kUsualSizes[] = {{128, 96},   {176, 144},   {352, 288},  {640, 480},
                                     {704, 576},  {720, 480},   {720, 576},  {960, 720},
                                     {1280, 720}, {1440, 1080}, {1920, 1080}};
// Tried with an audio encoder without a list of its own.
constexpr int kUsualSampleRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

// The kind of a video encoder's refusal: the frame size when it opens at another size with
// everything else kept.
TErrorKind videoRefusalKind(int ret, const AVCodec* codec, const ff::Dictionary& options,
                            const std::function<void(AVCodecContext*, FrameSize)>& configure,
                            FrameSize refused) {
    if (ret == AVERROR(ENOMEM)) {
        return TErrorKind::Other;
    }
    for (const FrameSize size : kUsualSizes) {
        if ((size.width != refused.width || size.height != refused.height) &&
            opensWith(codec, options, [&](AVCodecContext* c) { configure(c, size); })) {
            return TErrorKind::FrameSizeRefused;
        }
    }
    return TErrorKind::Other;
}

// The kind of an audio encoder's refusal: the sample rate, or the channels, when it opens with
// only that one changed (to a value of the encoder's own lists, or to the usual ones when it
// has none); the sample rate again when it opens only with both changed, as that is the one to
// choose first.
TErrorKind
audioRefusalKind(int ret, const AVCodec* codec, const ff::Dictionary& options,
                 const std::function<void(AVCodecContext*, int, const AVChannelLayout&)>& configure,
                 int refusedRate, const AVChannelLayout& refusedLayout) {
    if (ret == AVERROR(ENOMEM)) {
        return TErrorKind::Other;
    }
    std::vector<int> rates;
    if (codec->supported_samplerates) {
        for (const int* r = codec->supported_samplerates; *r; ++r) {
            rates.push_back(*r);
        }
    } else {
        rates.assign(std::begin(kUsualSampleRates), std::end(kUsualSampleRates));
    }
    std::erase(rates, refusedRate);
    std::vector<AVChannelLayout> layouts;
    if (codec->ch_layouts) {
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
            layouts.push_back(*l);
        }
    } else {
        for (const int channels : {1, 2}) {
            av_channel_layout_default(&layouts.emplace_back(), channels);
        }
    }
    std::erase_if(layouts, [&](const AVChannelLayout& l) {
        return av_channel_layout_compare(&l, &refusedLayout) == 0;
    });
    const auto opens = [&](int rate, const AVChannelLayout& layout) {
        return opensWith(codec, options, [&](AVCodecContext* c) { configure(c, rate, layout); });
    };
    for (const int rate : rates) {
        if (opens(rate, refusedLayout)) {
            return TErrorKind::SampleRateRefused;
        }
    }
    for (const AVChannelLayout& layout : layouts) {
        if (opens(refusedRate, layout)) {
            return TErrorKind::ChannelsRefused;
        }
    }
    for (const int rate : rates) {
        for (const AVChannelLayout& layout : layouts) {
            if (opens(rate, layout)) {
                return TErrorKind::SampleRateRefused;
            }
        }
    }
    return TErrorKind::Other;
}

} // namespace

ff::CodecContextPtr openVideoEncoder(const OutputPlan& plan, const VideoEncoderSetup& setup,
                                     AVFilterContext* sink, const AVFormatContext* oc) {
    ff::CodecContextPtr enc(avcodec_alloc_context3(plan.videoCodec));
    if (!enc) {
        throw FFmpegException("Cannot allocate the video encoder");
    }
    const FrameSize size{av_buffersink_get_w(sink), av_buffersink_get_h(sink)};
    const auto configure = [&](AVCodecContext* c, FrameSize s) {
        c->width = s.width;
        c->height = s.height;
        c->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(sink);
        c->pix_fmt = AVPixelFormat(av_buffersink_get_format(sink));
        c->framerate = setup.frameRate;
        c->time_base = av_inv_q(setup.frameRate);
        c->color_primaries = setup.primaries;
        c->color_trc = setup.transfer;
        c->colorspace = setup.matrix;
        c->color_range = setup.range;
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) {
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
    };
    configure(enc.get(), size);
    const int ret = openEncoder(enc.get(), plan.videoCodec, plan.videoOpts);
    if (ret < 0) {
        throw refusal(plan.videoCodec, ret,
                      videoRefusalKind(ret, plan.videoCodec, plan.videoOpts, configure, size));
    }
    return enc;
}

ff::CodecContextPtr openAudioEncoder(const OutputPlan& plan, const AudioEncoderSetup& setup,
                                     const AVFormatContext* oc) {
    ff::CodecContextPtr enc(avcodec_alloc_context3(plan.audioCodec));
    if (!enc) {
        throw FFmpegException("Cannot allocate the audio encoder");
    }
    AVChannelLayout layout{};
    av_channel_layout_from_string(&layout, setup.layout.toUtf8().constData());
    const auto configure = [&](AVCodecContext* c, int rate, const AVChannelLayout& l) {
        c->sample_fmt = setup.sampleFormat;
        c->sample_rate = rate;
        av_channel_layout_copy(&c->ch_layout, &l);
        c->time_base = AVRational{1, rate};
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) {
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
    };
    configure(enc.get(), setup.sampleRate, layout);
    const int ret = openEncoder(enc.get(), plan.audioCodec, plan.audioOpts);
    if (ret < 0) {
        const TErrorKind kind = audioRefusalKind(ret, plan.audioCodec, plan.audioOpts, configure,
                                                 setup.sampleRate, layout);
        av_channel_layout_uninit(&layout);
        throw refusal(plan.audioCodec, ret, kind);
    }
    av_channel_layout_uninit(&layout);
    return enc;
}

namespace {

// The track's language, title and flags (default, forced, commentary, for the hearing or
// visually impaired) go with it.
void keepTrackFacts(AVStream* st, const AVStream* in) {
    for (const char* key : {"language", "title"}) {
        if (const AVDictionaryEntry* e = av_dict_get(in->metadata, key, nullptr, 0)) {
            av_dict_set(&st->metadata, key, e->value, 0);
        }
    }
    st->disposition =
        in->disposition & (AV_DISPOSITION_DEFAULT | AV_DISPOSITION_FORCED | AV_DISPOSITION_COMMENT |
                           AV_DISPOSITION_HEARING_IMPAIRED | AV_DISPOSITION_VISUAL_IMPAIRED);
}

} // namespace

AVStream* copyOutputStream(AVFormatContext* oc, const AVStream* in) {
    AVStream* st = avformat_new_stream(oc, nullptr);
    if (!st) {
        throw FFmpegException("Cannot add a stream to the output");
    }
    const int ret = avcodec_parameters_copy(st->codecpar, in->codecpar);
    if (ret < 0) {
        throw FFmpegException(QStringLiteral("Cannot set up the output stream: ") +
                              ff::errorText(ret));
    }
    st->codecpar->codec_tag = 0; // the output container's own
    st->time_base = in->time_base;
    st->sample_aspect_ratio = in->sample_aspect_ratio;
    st->avg_frame_rate = in->avg_frame_rate;
    st->r_frame_rate = in->r_frame_rate;
    // What goes with the stream as it is: its turn (a phone's display matrix), its HDR
    // mastering display and light levels, its stereo layout.
    for (int i = 0; i < in->nb_side_data; ++i) {
        const AVPacketSideData& side = in->side_data[i];
        if (uint8_t* data = av_stream_new_side_data(st, side.type, side.size)) {
            std::memcpy(data, side.data, side.size);
        }
    }
    keepTrackFacts(st, in);
    return st;
}

AVStream* addOutputStream(AVFormatContext* oc, const AVCodecContext* enc, const AVStream* in) {
    AVStream* st = avformat_new_stream(oc, nullptr);
    if (!st) {
        throw FFmpegException("Cannot add a stream to the output");
    }
    const int ret = avcodec_parameters_from_context(st->codecpar, enc);
    if (ret < 0) {
        throw FFmpegException(QStringLiteral("Cannot set up the output stream: ") +
                              ff::errorText(ret));
    }
    st->time_base = enc->time_base;
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
        st->sample_aspect_ratio = enc->sample_aspect_ratio;
        st->avg_frame_rate = enc->framerate;
        st->r_frame_rate = enc->framerate;
    }
    keepTrackFacts(st, in);
    return st;
}

} // namespace quarn
