#include "media/MediaInput.h"

#include <mutex>
#include <utility>
#include <vector>

namespace quarn::ff {

namespace {

// The name of the format the file's first bytes show ("Matroska" for "Matroska / WebM"), for a
// message; empty when none is recognised.
QString formatNameOf(const QString& fileName) {
    AVIOContext* pb = nullptr;
    if (avio_open(&pb, fileName.toUtf8().constData(), AVIO_FLAG_READ) < 0) {
        return {};
    }
    const AVInputFormat* format = nullptr;
    av_probe_input_buffer2(pb, &format, nullptr, nullptr, 0, 1 << 20);
    avio_closep(&pb);
    if (!format || !format->long_name) {
        return {};
    }
    return QString::fromUtf8(format->long_name).section(QStringLiteral(" / "), 0, 0).trimmed();
}

// Why the file could not be opened: in the user's words where FFmpeg's own would puzzle, then
// FFmpeg's text.
QString openingFailure(const QString& fileName, int ret, const QString& what = {}) {
    QString text = fileName + QStringLiteral(": ");
    if (ret == AVERROR_PATCHWELCOME || ret == AVERROR(ENOSYS)) {
        const QString format = formatNameOf(fileName);
        text += QStringLiteral("this file uses a %1feature the converter cannot read; FFmpeg: ")
                    .arg(format.isEmpty() ? QString() : format + QLatin1Char(' '));
    }
    return text + what + errorText(ret);
}

} // namespace

InputFormatPtr openInput(const QString& fileName, const QString& forcedFormat, Dictionary* options,
                         QString* error, AVIOInterruptCB interrupt) {
    // FFmpeg's own chatter goes to stderr, in its own words and once per damaged packet: the
    // conversion tells what went wrong (and what was lost) in the user's words instead, so only
    // a fatal message gets through. Set here, where every probe, player and conversion starts,
    // so that making a component calls nothing of FFmpeg yet.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    // A reader of a named pipe waits for a writer for ever: nothing but a file is opened.
    const QString problem = sourceFileProblem(fileName);
    if (!problem.isEmpty()) {
        if (error) {
            *error = problem;
        }
        return {};
    }
    const AVInputFormat* format = nullptr;
    if (!forcedFormat.isEmpty()) {
        format = av_find_input_format(forcedFormat.toUtf8().constData());
        if (!format) {
            if (error) {
                *error = QStringLiteral("Unknown input format '%1'").arg(forcedFormat);
            }
            return {};
        }
    }
    // Made here so the interrupt is in place before the first read.
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        if (error) {
            *error = fileName + QStringLiteral(": out of memory");
        }
        return {};
    }
    raw->interrupt_callback = interrupt;
    Dictionary local;
    Dictionary* opts = options ? options : &local;
    int ret = avformat_open_input(&raw, fileName.toUtf8().constData(), format, opts->address());
    if (ret < 0) {
        if (error) {
            *error = openingFailure(fileName, ret);
        }
        return {};
    }
    InputFormatPtr ic(raw);
    // A decoder that finds the declared picture size impossible (65535×65535) sets it to 0×0
    // during the analysis; the size the headers declare is kept, so a conversion can refuse it
    // by name instead of failing on a picture of no size.
    std::vector<std::pair<int, int>> declared;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        declared.emplace_back(ic->streams[i]->codecpar->width, ic->streams[i]->codecpar->height);
    }
    ret = avformat_find_stream_info(ic.get(), nullptr);
    if (ret < 0) {
        if (error) {
            *error =
                openingFailure(fileName, ret, QStringLiteral("could not find stream parameters: "));
        }
        return {};
    }
    if (ic->nb_streams == 0) {
        if (error) {
            *error = fileName + QStringLiteral(": the file holds no streams");
        }
        return {};
    }
    for (size_t i = 0; i < declared.size() && i < ic->nb_streams; ++i) {
        AVCodecParameters* par = ic->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->width == 0 && par->height == 0) {
            par->width = declared[i].first;
            par->height = declared[i].second;
        }
    }
    return ic;
}

CodecContextPtr openDecoder(const AVStream* st, Dictionary options, QString* error,
                            AVRational frameRate) {
    const auto fail = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return CodecContextPtr();
    };
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
        return fail(QStringLiteral("No decoder for stream #%1 (%2)")
                        .arg(st->index)
                        .arg(QString::fromUtf8(avcodec_get_name(st->codecpar->codec_id))));
    }
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0) {
        return fail(QStringLiteral("Cannot set up the decoder"));
    }
    ctx->pkt_timebase = st->time_base;
    if (frameRate.num > 0) {
        ctx->framerate = frameRate;
    }
    const int ret = avcodec_open2(ctx.get(), codec, options.address());
    if (ret < 0) {
        return fail(QStringLiteral("Cannot open the %1 decoder: %2")
                        .arg(QString::fromUtf8(codec->name), errorText(ret)));
    }
    return ctx;
}

bool isRealVideo(const AVStream* st) {
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

int firstStream(const AVFormatContext* ic, AVMediaType type) {
    if (!ic) {
        return -1;
    }
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* st = ic->streams[i];
        if (type == AVMEDIA_TYPE_VIDEO ? isRealVideo(st) : st->codecpar->codec_type == type) {
            return int(i);
        }
    }
    return -1;
}

QList<SourceTrack> sourceTracks(const AVFormatContext* ic, AVMediaType type) {
    QList<SourceTrack> tracks;
    for (unsigned i = 0; ic && i < ic->nb_streams; ++i) {
        const AVStream* st = ic->streams[i];
        if (st->codecpar->codec_type == type && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            tracks << SourceTrack{int(i), (st->disposition & AV_DISPOSITION_DEFAULT) != 0};
        }
    }
    return tracks;
}

QList<TTrackInfo> trackInfos(const AVFormatContext* ic, AVMediaType type) {
    QList<TTrackInfo> tracks;
    for (const SourceTrack& source : sourceTracks(ic, type)) {
        const AVStream* st = ic->streams[source.index];
        TTrackInfo t;
        t.Number = int(tracks.size()) + 1;
        const auto tag = [st](const char* key) {
            const AVDictionaryEntry* e = av_dict_get(st->metadata, key, nullptr, 0);
            return e ? QString::fromUtf8(e->value) : QString();
        };
        t.Language = tag("language");
        t.Title = tag("title");
        t.Codec = QString::fromUtf8(avcodec_get_name(st->codecpar->codec_id));
        t.IsDefault = st->disposition & AV_DISPOSITION_DEFAULT;
        t.IsForced = st->disposition & AV_DISPOSITION_FORCED;
        t.IsCommentary = st->disposition & AV_DISPOSITION_COMMENT;
        const AVCodecDescriptor* desc = avcodec_descriptor_get(st->codecpar->codec_id);
        t.IsText = type == AVMEDIA_TYPE_SUBTITLE && desc && (desc->props & AV_CODEC_PROP_TEXT_SUB);
        tracks << t;
    }
    return tracks;
}

int64_t streamTimeToMicros(int64_t t, AVRational timeBase) {
    if (t == AV_NOPTS_VALUE) {
        return -1;
    }
    return av_rescale_q(t, timeBase, AV_TIME_BASE_Q);
}

} // namespace quarn::ff
