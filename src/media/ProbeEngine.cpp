/*
 * Opens a media file through ffmpeg and answers questions about its container and streams: counts,
 * a readable stream list, file and per-stream details, track lists and grey sample frames.
 * LoadFile keeps the opened format context in an Opened holder, and every query reads it through
 * context() or stream(). Queries made with no file loaded return -1, an empty value or nullptr
 * instead of touching the context. Times are kept in the stream's own units with -1 for unknown,
 * and stream answers also carry microsecond values.
 */
#include "media/ProbeEngine.h"

#include "media/FrameSampler.h"
#include "media/MediaInput.h"
#include "media/OutputSetup.h"
#include "media/SourcePicture.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <QFileInfo>

namespace quarn {

namespace {

// Returns an empty QString when the key is absent. With flags 0, av_dict_get matches the key
// without regard to case.
QString tag(const AVDictionary* dict, const char* key) {
    const AVDictionaryEntry* e = av_dict_get(dict, key, nullptr, 0);
    return e ? QString::fromUtf8(e->value) : QString();
}

QString codecName(const AVCodecParameters* par) {
    return QString::fromUtf8(avcodec_get_name(par->codec_id));
}

QString codecDescription(const AVCodecParameters* par) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(par->codec_id);
    // Falls back to the short codec name when ffmpeg has no descriptor or no long name for the
    // codec id.
    return d && d->long_name ? QString::fromUtf8(d->long_name) : codecName(par);
}

int64_t streamBitRate(const AVStream* st) {
    // A zero or negative bit rate means the container did not state one, so it becomes -1.
    return st->codecpar->bit_rate > 0 ? st->codecpar->bit_rate : -1;
}

int64_t orMinusOne(int64_t v) {
    // Only AV_NOPTS_VALUE is mapped to -1. Zero and negative start times pass through unchanged.
    return v == AV_NOPTS_VALUE ? -1 : v;
}

} // namespace

// Owns the input context while a file is loaded. Close releases it by resetting m_file.
struct ProbeEngine::Opened {
    ff::InputFormatPtr ic;
};

ProbeEngine::ProbeEngine() = default;
ProbeEngine::~ProbeEngine() = default;

// Gives nullptr when no file is open. Most callers check m_file before they dereference the
// result.
const AVFormatContext* ProbeEngine::context() const {
    return m_file ? m_file->ic.get() : nullptr;
}

bool ProbeEngine::LoadFile(const QString& fileName, const QString& forcedFormat) {
    // Closing first means a failed open leaves nothing loaded and no old file name behind.
    // m_lastError keeps the failure text and is cleared only on success.
    Close();
    QString error;
    ff::InputFormatPtr ic = ff::openInput(fileName, forcedFormat, nullptr, &error);
    if (!ic) {
        m_lastError = error;
        return false;
    }
    m_file = std::make_unique<Opened>(Opened{std::move(ic)});
    m_lastError.clear();
    m_fileName = QFileInfo(fileName).absoluteFilePath();
    return true;
}

void ProbeEngine::Close() {
    m_file.reset();
    m_fileName.clear();
}

const AVStream* ProbeEngine::stream(int index) const {
    // A missing file, a negative index or an index past the last stream all give nullptr, so
    // callers need test only the pointer.
    if (!m_file || index < 0 || index >= int(context()->nb_streams)) {
        return nullptr;
    }
    return context()->streams[index];
}

QString ProbeEngine::ProbedFileName() const {
    return m_fileName;
}

QString ProbeEngine::FormatShortName() const {
    return m_file ? QString::fromUtf8(context()->iformat->name) : QString();
}

QString ProbeEngine::StreamsText() const {
    if (!m_file) {
        return {};
    }
    // Builds one line per stream, for example "Stream #0: Video: h264, yuv420p, 1920x1080, 25 fps,
    // 4500 kb/s", and joins the lines with newlines.
    QStringList parts;
    for (unsigned i = 0; i < context()->nb_streams; ++i) {
        const AVStream* st = context()->streams[i];
        const AVCodecParameters* par = st->codecpar;
        QString part = QStringLiteral("Stream #%1: ").arg(i);
        switch (par->codec_type) {
        case AVMEDIA_TYPE_VIDEO: {
            part += QStringLiteral("Video: ") + codecName(par);
            const char* pix = av_get_pix_fmt_name(AVPixelFormat(par->format));
            if (pix) {
                part += QStringLiteral(", ") + QString::fromUtf8(pix);
            }
            part += QStringLiteral(", %1x%2").arg(par->width).arg(par->height);
            // av_guess_frame_rate takes non-const pointers, hence the const_cast. A zero numerator
            // or denominator means the rate is unknown, so the fps part is left out.
            AVRational fr =
                av_guess_frame_rate(m_file->ic.get(), const_cast<AVStream*>(st), nullptr);
            if (fr.num > 0 && fr.den > 0) {
                part += QStringLiteral(", %1 fps").arg(av_q2d(fr), 0, 'g', 5);
            }
            if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) {
                part += QStringLiteral(" (attached picture)");
            }
            break;
        }
        case AVMEDIA_TYPE_AUDIO: {
            part += QStringLiteral("Audio: ") + codecName(par) + QStringLiteral(",");
            part += QStringLiteral(" %1 Hz, %2 channels")
                        .arg(par->sample_rate)
                        .arg(par->ch_layout.nb_channels);
            const char* fmt = av_get_sample_fmt_name(AVSampleFormat(par->format));
            if (fmt) {
                part += QStringLiteral(", ") + QString::fromUtf8(fmt);
            }
            break;
        }
        case AVMEDIA_TYPE_SUBTITLE:
            part += QStringLiteral("Subtitle: ") + codecName(par);
            break;
        default:
            part += QStringLiteral("Data: ") + codecName(par);
            break;
        }
        if (par->bit_rate > 0) {
            // Integer division truncates, so 128000 b/s prints as "128 kb/s".
            part += QStringLiteral(", %1 kb/s").arg(par->bit_rate / 1000);
        }
        parts << part;
    }
    return parts.join(QLatin1Char('\n'));
}

int ProbeEngine::StreamCount() const {
    // -1 tells "no file loaded" apart from a file that has zero streams.
    return m_file ? int(context()->nb_streams) : -1;
}

int ProbeEngine::VideoStreamCount() const {
    if (!m_file) {
        return -1;
    }
    int n = 0;
    for (unsigned i = 0; i < context()->nb_streams; ++i) {
        // Counts with ff::isRealVideo, as IsVideoStream does, whereas VideoStreamInfo tests only
        // codec_type.
        n += ff::isRealVideo(context()->streams[i]) ? 1 : 0;
    }
    return n;
}

int ProbeEngine::AudioStreamCount() const {
    if (!m_file) {
        return -1;
    }
    int n = 0;
    for (unsigned i = 0; i < context()->nb_streams; ++i) {
        n += context()->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? 1 : 0;
    }
    return n;
}

int ProbeEngine::DefaultVideoStream() const {
    return ff::firstStream(context(), AVMEDIA_TYPE_VIDEO);
}

int ProbeEngine::DefaultAudioStream() const {
    return ff::firstStream(context(), AVMEDIA_TYPE_AUDIO);
}

bool ProbeEngine::IsVideoStream(int index) const {
    const AVStream* st = stream(index);
    return st && ff::isRealVideo(st);
}

bool ProbeEngine::IsAudioStream(int index) const {
    const AVStream* st = stream(index);
    return st && st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
}

TFileStreamInfo ProbeEngine::FileStreamInfo() const {
    TFileStreamInfo info;
    if (!m_file) {
        return info;
    }
    const AVFormatContext* ic = context();
    info.StartTime = orMinusOne(ic->start_time);
    info.Duration = ic->duration > 0 ? ic->duration : -1;
    info.BitRate = ic->bit_rate > 0 ? ic->bit_rate : -1;
    // avio_size returns a negative error code when the size is unknown. All such codes are
    // collapsed to -1.
    info.FileSize = ic->pb ? avio_size(ic->pb) : -1;
    if (info.FileSize < 0) {
        info.FileSize = -1;
    }
    info.StreamCount = int(ic->nb_streams);
    info.FormatName = QString::fromUtf8(ic->iformat->name);
    info.FormatLongName = QString::fromUtf8(ic->iformat->long_name ? ic->iformat->long_name : "");
    const AVDictionaryEntry* e = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so this loop copies all
    // container tags into Tags.
    while ((e = av_dict_get(ic->metadata, "", e, AV_DICT_IGNORE_SUFFIX))) {
        info.Tags.insert(QString::fromUtf8(e->key), QString::fromUtf8(e->value));
    }
    info.Title = tag(ic->metadata, "title");
    // Prefers "artist" and falls back to "author". Year likewise falls back from "date" to "year".
    info.Author = tag(ic->metadata, "artist");
    if (info.Author.isEmpty()) {
        info.Author = tag(ic->metadata, "author");
    }
    info.Copyright = tag(ic->metadata, "copyright");
    info.Comment = tag(ic->metadata, "comment");
    info.Album = tag(ic->metadata, "album");
    info.Genre = tag(ic->metadata, "genre");
    info.Year = tag(ic->metadata, "date");
    if (info.Year.isEmpty()) {
        info.Year = tag(ic->metadata, "year");
    }
    info.Track = tag(ic->metadata, "track");
    return info;
}

namespace {

// The fields video and audio stream answers share.
template <typename Info>
void fillStreamCommon(Info& info, const AVStream* st, const AVFormatContext* ic) {
    // Fills the fields that video and audio answers share.
    const AVCodecParameters* par = st->codecpar;
    info.Language = tag(st->metadata, "language");
    info.CodecName = codecName(par);
    info.CodecDescription = codecDescription(par);
    info.StartTime = orMinusOne(st->start_time);
    info.Duration = st->duration > 0 ? st->duration : -1;
    info.TimeBaseNum = st->time_base.num;
    info.TimeBaseDen = st->time_base.den;
    info.StartTimeMicros = ff::streamTimeToMicros(st->start_time, st->time_base);
    // When the stream states no duration, the whole file's duration is used instead. It is already
    // in AV_TIME_BASE units, which are microseconds.
    info.DurationMicros = st->duration > 0 ? ff::streamTimeToMicros(st->duration, st->time_base)
                                           : (ic->duration > 0 ? ic->duration : -1);
    info.BitRate = streamBitRate(st);
}

} // namespace

TVideoStreamInfo ProbeEngine::VideoStreamInfo(int index) const {
    TVideoStreamInfo info;
    // -1 picks the default stream. Any other invalid index makes stream() return nullptr, so an
    // empty info comes back.
    if (index == -1) {
        index = DefaultVideoStream();
    }
    const AVStream* st = stream(index);
    if (!st || st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        return info;
    }
    const AVCodecParameters* par = st->codecpar;
    fillStreamCommon(info, st, context());
    info.Width = par->width > 0 ? par->width : -1;
    info.Height = par->height > 0 ? par->height : -1;
    // DAR is width*sar.num to height*sar.den, reduced. For example, 720x576 with SAR 16:15 gives
    // 11520:8640, which reduces to 4:3. An unknown SAR counts as 1:1, so 1920x1080 gives 16:9. The
    // 1<<30 bound caps the reduced terms.
    if (par->width > 0 && par->height > 0) {
        AVRational sar =
            av_guess_sample_aspect_ratio(m_file->ic.get(), const_cast<AVStream*>(st), nullptr);
        if (sar.num <= 0 || sar.den <= 0) {
            sar = AVRational{1, 1};
        }
        AVRational dar;
        av_reduce(&dar.num, &dar.den, int64_t(par->width) * sar.num, int64_t(par->height) * sar.den,
                  1 << 30);
        info.DisplayAspectNum = dar.num;
        info.DisplayAspectDen = dar.den;
    }
    info.Sideways = shownSideways(st);
    const char* pix = av_get_pix_fmt_name(AVPixelFormat(par->format));
    info.PixelFormat = pix ? QString::fromUtf8(pix) : QString();
    // The frame-rate fields are set only when both terms of the guess are positive.
    AVRational fr = av_guess_frame_rate(m_file->ic.get(), const_cast<AVStream*>(st), nullptr);
    if (fr.num > 0 && fr.den > 0) {
        info.FrameRateNum = fr.num;
        info.FrameRateDen = fr.den;
    }
    return info;
}

TAudioStreamInfo ProbeEngine::AudioStreamInfo(int index) const {
    TAudioStreamInfo info;
    if (index == -1) {
        index = DefaultAudioStream();
    }
    const AVStream* st = stream(index);
    if (!st || st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
        return info;
    }
    const AVCodecParameters* par = st->codecpar;
    fillStreamCommon(info, st, context());
    // Zero channels or a zero sample rate is reported as -1.
    info.Channels = par->ch_layout.nb_channels > 0 ? par->ch_layout.nb_channels : -1;
    info.SampleRate = par->sample_rate > 0 ? par->sample_rate : -1;
    const char* fmt = av_get_sample_fmt_name(AVSampleFormat(par->format));
    info.SampleFormat = fmt ? QString::fromUtf8(fmt) : QString();
    return info;
}

QStringList ProbeEngine::TrackMapping(const TOutputOptions& out, const TInputOptions& in) const {
    // With no file loaded the mapping is an empty list.
    return m_file ? trackMapping(out, in, context()) : QStringList();
}

QList<TTrackInfo> ProbeEngine::Tracks(bool audio) const {
    // false lists subtitle tracks, not video ones. The context can be nullptr here when nothing is
    // loaded.
    return ff::trackInfos(context(), audio ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_SUBTITLE);
}

QList<QImage> ProbeEngine::SampleFrames(int count, const std::atomic<bool>* stop) const {
    // Sampling works from the stored absolute path, not from the open context. The stop flag is
    // passed along unchanged.
    return m_file ? sampleGreyFrames(m_fileName, count, stop) : QList<QImage>();
}

} // namespace quarn
