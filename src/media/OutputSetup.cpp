/*
 * Turns a task's input and output option sets and its opened source into an OutputPlan: the
 * container, the encoders, which source streams are converted, copied or left out, and the option
 * dictionaries for the encoders and the muxer. resolveOutput works in numbered steps (disc target
 * and container, codecs and tracks, preset, single options, then size and filter chain), so each
 * later step replaces what an earlier one set. trackMapping runs the same resolution and describes
 * each kept stream as a line of text. passPlan derives, from a plan already resolved for two
 * passes, the plan of one of them. Every refusal is thrown as an FFmpegException.
 */
#include "media/OutputSetup.h"

#include "media/FFmpegException.h"
#include "media/Loudness.h"
#include "media/MediaInput.h"
#include "media/Presets.h"
#include "media/SourcePicture.h"
#include "media/Targets.h"
#include "media/TrackChoice.h"

extern "C" {
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

#include <QRegularExpression>
#include <QStringList>

#include <cstring>
#include <utility>

namespace quarn {

// Splits on runs of CR and LF and reads each line as name=value; a bare name counts as "1". vn, an
// and sn become flags, and any other name goes into demuxerOptions with its text value. For
// example, "an\nprobesize=5000000" sets an and passes probesize on.
InputExtras parseExtOptions(const QString& extOptions) {
    InputExtras extras;
    const QStringList lines = extOptions.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        const int eq = line.indexOf('=');
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString value = eq < 0 ? QStringLiteral("1") : line.mid(eq + 1).trimmed();
        // Only "0" or "false" in any case switch a flag off; "no" or "off" count as on here.
        const bool on = value != "0" && value.toLower() != "false";
        if (name == "vn") {
            extras.vn = on;
        } else if (name == "an") {
            extras.an = on;
        } else if (name == "sn") {
            extras.sn = on;
        } else if (!name.isEmpty()) {
            extras.demuxerOptions.set(name.toUtf8().constData(), value);
        }
    }
    return extras;
}

// Maps four older encoder names to the ones FFmpeg looks up. Any other name is returned trimmed
// and unchanged.
QString translateEncoderName(const QString& name) {
    const QString n = name.trimmed();
    if (n == "libfaac") {
        return QStringLiteral("aac");
    }
    if (n == "libflac") {
        return QStringLiteral("flac");
    }
    if (n == "libamr_nb") {
        return QStringLiteral("libopencore_amrnb");
    }
    if (n == "vorbis") {
        return QStringLiteral("libvorbis");
    }
    return n;
}

namespace {

// Also throws when the name belongs to an encoder of another media type, such as an audio encoder
// given as vcodec. The message quotes the name as the user wrote it, not the translated one.
const AVCodec* findEncoder(const QString& name, AVMediaType type) {
    const QString real = translateEncoderName(name);
    const AVCodec* codec = avcodec_find_encoder_by_name(real.toUtf8().constData());
    if (!codec || codec->type != type) {
        throw FFmpegException(QStringLiteral("Unknown encoder '%1'").arg(name.trimmed()));
    }
    return codec;
}

// The container's default codec for that media type, guessed from the format and the file name.
// Null when the container names none or no encoder for that codec is available.
const AVCodec* defaultEncoder(const AVOutputFormat* format, const QString& fileName,
                              AVMediaType type) {
    const AVCodecID id =
        av_guess_codec(format, nullptr, fileName.toUtf8().constData(), nullptr, type);
    if (id == AV_CODEC_ID_NONE) {
        return nullptr;
    }
    return avcodec_find_encoder(id);
}

// Takes whatever av_parse_video_rate reads ("25", "29.97", "30000/1001"). A result with a zero or
// negative part is refused like a parse failure.
AVRational parseRate(const QString& text) {
    AVRational rate{0, 1};
    if (av_parse_video_rate(&rate, text.trimmed().toUtf8().constData()) < 0 || rate.num <= 0 ||
        rate.den <= 0) {
        throw FFmpegException("Incorrect frame rate");
    }
    return rate;
}

// av_parse_ratio reads "16:9" or a decimal such as "1.7778" as a fraction whose terms stay within
// 255. Empty text or a non-positive term throws.
AVRational parseAspect(const QString& text) {
    AVRational q{0, 1};
    const QByteArray t = text.trimmed().toUtf8();
    if (t.isEmpty() || av_parse_ratio(&q, t.constData(), 255, 0, nullptr) < 0 || q.num <= 0 ||
        q.den <= 0) {
        throw FFmpegException("Incorrect aspect ratio specification.");
    }
    return q;
}

// Reads "WxH" through av_parse_video_size; a width or height of zero or below throws.
void parseSize(const QString& text, int* w, int* h) {
    if (av_parse_video_size(w, h, text.trimmed().toUtf8().constData()) < 0 || *w <= 0 || *h <= 0) {
        throw FFmpegException("Incorrect frame size");
    }
}

// Turns -1 (unset) and any other negative crop into 0, meaning no crop on that side.
int positive(int v) {
    return v > 0 ? v : 0;
}

// A stream asked to be kept as it is ("copy"): copied when the container takes its codec,
// else converted with `fallback` (the container's own encoder) and told in the notes. False
// when it can be neither (no fallback): the stream is left out.
bool keepAsItIs(OutputPlan& plan, const AVStream* st, const AVCodec* fallback) {
    const AVCodecID id = st->codecpar->codec_id;
    // 1: taken; 0: refused; below 0 the container does not say, and its header will.
    if (id != AV_CODEC_ID_NONE &&
        avformat_query_codec(plan.format, id, FF_COMPLIANCE_NORMAL) != 0) {
        // Only `copied` marks the stream as passed through. The caller sets videoStream or the
        // audio lists, and trackMapping and the last check of resolveOutput read `copied` to tell
        // a copied stream from a converted one.
        plan.copied << st->index;
        return true;
    }
    const bool video = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    const QString what =
        video ? QStringLiteral("The picture") : QStringLiteral("The sound of #%1").arg(st->index);
    const QString codec = QString::fromUtf8(avcodec_get_name(id));
    const QString container = QString::fromUtf8(plan.format->name);
    // Without a fallback encoder the stream cannot be converted either: the note tells why, and
    // false makes the caller leave the stream out.
    if (!fallback) {
        plan.notes << QStringLiteral("%1 (%2) cannot be kept as it is in %3: it is left out")
                          .arg(what, codec, container);
        return false;
    }
    // The stream stays out of `copied`, so it is converted with the caller's codec, which is this
    // same fallback.
    plan.notes << QStringLiteral("%1 (%2) cannot be kept as it is in %3: it is converted with %4")
                      .arg(what, codec, container, QString::fromUtf8(fallback->name));
    return true;
}

// The containers that hold several sound tracks, text subtitles and chapters.
bool holdsSeveralTracks(const AVOutputFormat* format) {
    // Compared with the muxer's short name exactly; a container of any other name counts as
    // holding one track of each kind.
    for (const char* name : {"matroska", "webm", "mp4", "mov", "ipod"}) {
        if (std::strcmp(format->name, name) == 0) {
            return true;
        }
    }
    return false;
}

// Only a definite yes counts. An undecided answer (below 0) counts as not taken here, whereas
// keepAsItIs accepts it.
bool containerTakes(const AVOutputFormat* format, AVCodecID codec) {
    return avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL) == 1;
}

// The text subtitle format the container keeps: its own default, else the first it takes.
AVCodecID containerTextFormat(const AVOutputFormat* format) {
    // The container's own default subtitle codec is preferred when the container confirms it.
    // Otherwise the first of four text formats, tried in a fixed order, that the container takes.
    if (format->subtitle_codec != AV_CODEC_ID_NONE &&
        containerTakes(format, format->subtitle_codec)) {
        return format->subtitle_codec;
    }
    for (AVCodecID id :
         {AV_CODEC_ID_MOV_TEXT, AV_CODEC_ID_SUBRIP, AV_CODEC_ID_ASS, AV_CODEC_ID_WEBVTT}) {
        if (containerTakes(format, id)) {
            return id;
        }
    }
    return AV_CODEC_ID_NONE;
}

// The subtitle tracks the output keeps, each copied when the container takes its format, a
// text subtitle otherwise converted to the container's own text format; the others are left
// out.
QList<OutputPlan::Subtitle> chooseSubtitles(const AVFormatContext* input,
                                            const AVOutputFormat* format, const QString& choice) {
    // A malformed track choice (see TrackChoice.h) ends the resolution with its own message.
    const TrackSelection selection = parseTrackSelection(choice, TrackKind::Subtitle);
    if (!selection.error.isEmpty()) {
        throw FFmpegException(selection.error);
    }
    const bool several = holdsSeveralTracks(format);
    QList<OutputPlan::Subtitle> kept;
    // Gets the source's subtitle tracks, attached pictures left out, together with whether the
    // container holds several tracks, so that an empty choice picks the rule TrackChoice applies.
    for (int index : chooseTracks(ff::sourceTracks(input, AVMEDIA_TYPE_SUBTITLE), selection,
                                  TrackKind::Subtitle, several)) {
        const AVCodecID id = input->streams[index]->codecpar->codec_id;
        const AVCodecDescriptor* desc = avcodec_descriptor_get(id);
        const AVCodecID text = containerTextFormat(format);
        // A null encoder means the track is copied, and trackMapping prints it as "copied". A
        // picture subtitle the container refuses, or a text one with no container text format or
        // no encoder for it, is dropped without a note.
        if (containerTakes(format, id)) {
            kept << OutputPlan::Subtitle{index, nullptr};
        } else if (desc && (desc->props & AV_CODEC_PROP_TEXT_SUB) && text != AV_CODEC_ID_NONE) {
            if (const AVCodec* encoder = avcodec_find_encoder(text)) {
                kept << OutputPlan::Subtitle{index, encoder};
            }
        }
    }
    return kept;
}

// The subtitle track `number` (from 1) drawn into the picture: a text subtitle of the source.
void chooseBurnedSubtitle(const AVFormatContext* input, int number, OutputPlan& plan) {
    // The number counts among the source's subtitle tracks from 1. The caller passes only numbers
    // above 0, so after this check number - 1 is a valid position.
    const QList<SourceTrack> tracks = ff::sourceTracks(input, AVMEDIA_TYPE_SUBTITLE);
    if (number > tracks.size()) {
        throw FFmpegException(
            QStringLiteral("The file has no subtitle track %1 to draw into the picture")
                .arg(number));
    }
    const AVCodecID id = input->streams[tracks[number - 1].index]->codecpar->codec_id;
    const AVCodecDescriptor* desc = avcodec_descriptor_get(id);
    if (!desc || !(desc->props & AV_CODEC_PROP_TEXT_SUB)) {
        throw FFmpegException(QStringLiteral("Subtitle track %1 (%2) is made of pictures: only "
                                             "text subtitles can be drawn into the picture")
                                  .arg(number)
                                  .arg(QString::fromUtf8(avcodec_get_name(id))));
    }
    // Stores the position among the subtitle tracks (from 0), not the stream index. The drawing
    // reads the subtitle again from the input's URL.
    plan.drawnSubtitle = number - 1;
    plan.burnSource = QString::fromUtf8(input->url);
}

} // namespace

OutputPlan passPlan(const OutputPlan& plan, int pass, const QString& statsFile) {
    OutputPlan p = plan;
    // x264 and x265 read and write the statistics themselves, in the file their parameters
    // name ("stats" gives x264 both the file it writes and the one it reads).
    const bool x265 = std::strcmp(plan.videoCodec->name, "libx265") == 0;
    const char* key = x265 ? "x265-params" : "x264-params";
    QString params = p.videoOpts.get(key);
    // Existing parameters are kept and joined to the new ones with ':', the separator both
    // encoders' parameter lists use.
    if (!params.isEmpty()) {
        params += QLatin1Char(':');
    }
    params += x265 ? QStringLiteral("pass=%1:stats=%2").arg(pass).arg(statsFile)
                   : QStringLiteral("stats=%1").arg(statsFile);
    p.videoOpts.set(key, params);
    if (!x265) {
        QString flags = p.videoOpts.get("flags");
        // x264 takes the pass from the codec flags rather than from its parameters, so the flag is
        // added to any flags already set.
        flags += pass == 1 ? QStringLiteral("+pass1") : QStringLiteral("+pass2");
        p.videoOpts.set("flags", flags);
    }
    if (pass == 1) {
        // The first pass only gathers video statistics. It writes to the null muxer, and sound,
        // subtitles, chapters and notes are dropped from it so nothing else is converted or
        // reported.
        p.format = av_guess_format("null", nullptr, nullptr);
        p.audioStream = -1;
        p.moreAudioStreams.clear();
        p.subtitles.clear();
        p.chapters = false;
        p.notes.clear();
    }
    p.passes = 1;
    return p;
}

// Resolves the plan exactly as a conversion would and returns one line per kept stream, then a
// chapter count when chapters are kept. When resolution throws, the list holds the error text as
// its only line.
QStringList trackMapping(const TOutputOptions& out, const TInputOptions& in,
                         const AVFormatContext* input) {
    OutputPlan plan;
    try {
        plan = resolveOutput(out, in, input);
    } catch (const FFmpegException& e) {
        return {QString::fromUtf8(e.what())};
    }
    // Builds lines such as `#2 audio eng "Director" -> copied`: the stream index, its media type,
    // then the language as it stands and the title in quotes when the stream has them.
    const auto line = [input](int index, const QString& to) {
        const AVStream* st = input->streams[index];
        QString text = QStringLiteral("#%1 %2").arg(index).arg(
            QString::fromUtf8(av_get_media_type_string(st->codecpar->codec_type)));
        for (const char* key : {"language", "title"}) {
            if (const AVDictionaryEntry* e = av_dict_get(st->metadata, key, nullptr, 0)) {
                const QString value = QString::fromUtf8(e->value);
                text += QLatin1Char(' ') + (std::strcmp(key, "title") == 0
                                                ? QLatin1Char('"') + value + QLatin1Char('"')
                                                : value);
            }
        }
        return text + QStringLiteral(" -> ") + to;
    };
    QStringList lines;
    if (plan.videoStream >= 0) {
        // `copied` is tested first, so a copied picture never reads videoCodec, which can be null
        // when the container has no default video encoder.
        QString to = plan.copied.contains(plan.videoStream)
                         ? QStringLiteral("copied")
                         : QString::fromUtf8(plan.videoCodec->name);
        if (plan.drawnSubtitle >= 0) {
            to += QStringLiteral(" with subtitle %1 drawn in").arg(plan.drawnSubtitle + 1);
        }
        lines << line(plan.videoStream, to);
    }
    if (plan.audioStream >= 0) {
        // The main sound track comes first, then the others in the order the selection kept them.
        for (int index : QList<int>{plan.audioStream} + plan.moreAudioStreams) {
            lines << line(index, plan.copied.contains(index)
                                     ? QStringLiteral("copied")
                                     : QString::fromUtf8(plan.audioCodec->name));
        }
    }
    for (const OutputPlan::Subtitle& s : plan.subtitles) {
        lines << line(s.stream,
                      s.encoder ? QString::fromUtf8(s.encoder->name) : QStringLiteral("copied"));
    }
    if (plan.chapters) {
        // Chapters are listed as a count of the source's chapters, not one line each.
        lines << QStringLiteral("%1 chapters").arg(input->nb_chapters);
    }
    return lines;
}

OutputPlan resolveOutput(const TOutputOptions& out, const TInputOptions& in,
                         const AVFormatContext* input) {
    OutputPlan plan;
    plan.fileName = out.FileName;
    plan.hook = out.CustomHook;
    // Only the vn, an and sn flags of the ext lines matter here; the demuxer options were used
    // when the input was opened.
    const InputExtras extras = parseExtOptions(in.ExtOptions);

    // Only the first real video stream and the first audio stream give the source's rate and size.
    // Further sound tracks come from the track selection below.
    const int videoIndex = ff::firstStream(input, AVMEDIA_TYPE_VIDEO);
    const int audioIndex = ff::firstStream(input, AVMEDIA_TYPE_AUDIO);
    AVRational sourceRate{0, 1};
    int sourceWidth = 0, sourceHeight = 0;
    if (videoIndex >= 0) {
        AVStream* st = input->streams[videoIndex];
        // The guessed source frame rate is what an Auto norm is decided from.
        sourceRate = av_guess_frame_rate(const_cast<AVFormatContext*>(input), st, nullptr);
        sourceWidth = st->codecpar->width;
        sourceHeight = st->codecpar->height;
        // The crop is measured on the picture as shown, upright.
        if (shownSideways(st)) {
            std::swap(sourceWidth, sourceHeight);
        }
    }

    // 1. The disc target with its norm.
    QString formatName;
    QString vcodec, acodec;
    const QString target = out.target.trimmed().toLower();
    if (!target.isEmpty()) {
        // Auto picks the norm from the source's frame rate; a norm set by the user is used as
        // given.
        plan.norm = out.norm == TTargetNorm::Auto ? decideNorm(sourceRate) : out.norm;
        const auto t = targetSettings(target, plan.norm);
        if (!t) {
            throw FFmpegException(QStringLiteral("Unknown target: %1").arg(out.target));
        }
        formatName = t->format;
        vcodec = t->vcodec;
        acodec = t->acodec;
        plan.width = t->width;
        plan.height = t->height;
        plan.frameRate = t->frameRate;
        // The target fixes the size, rate, pixel format, bit rates and buffer, and the sample rate
        // and channels. Step 4 may still override the rates, sample rate and channels one by one.
        plan.pixelFormat = AV_PIX_FMT_YUV420P;
        plan.videoOpts.set("g", t->gop);
        plan.videoOpts.set("b", t->videoBitRate);
        plan.videoOpts.set("maxrate", t->maxRate);
        plan.videoOpts.set("minrate", t->minRate);
        plan.videoOpts.set("bufsize", t->bufferSize);
        if (t->scanOffset) {
            plan.videoOpts.set("scan_offset", 1);
        }
        plan.audioOpts.set("b", t->audioBitRate);
        plan.sampleRate = t->sampleRate;
        plan.channels = t->channels;
        plan.muxOpts.set("packetsize", t->packetSize);
        // Mux rate and preload are only set when the target gives a positive value.
        if (t->muxRate > 0) {
            plan.muxOpts.set("muxrate", t->muxRate);
        }
        if (t->muxPreload > 0) {
            plan.muxOpts.set("preload", t->muxPreload);
        }
    }
    // An explicit container replaces the target's container, while the target's other settings
    // stay.
    if (!out.f.trimmed().isEmpty()) {
        formatName = out.f.trimmed();
    }
    // With no format name, av_guess_format picks the container from the output file name's
    // extension alone.
    plan.format = av_guess_format(formatName.isEmpty() ? nullptr : formatName.toUtf8().constData(),
                                  out.FileName.toUtf8().constData(), nullptr);
    if (!plan.format) {
        throw FFmpegException(
            formatName.isEmpty()
                ? QStringLiteral("Unable to find a suitable output format for '%1'")
                      .arg(out.FileName)
                : QStringLiteral("Requested output format '%1' is not a suitable output format")
                      .arg(formatName));
    }

    // 2. Codecs.
    if (!out.vcodec.trimmed().isEmpty()) {
        vcodec = out.vcodec.trimmed();
    }
    if (!out.acodec.trimmed().isEmpty()) {
        acodec = out.acodec.trimmed();
    }
    const bool wantVideo = !out.vn && !extras.vn && videoIndex >= 0;
    const bool wantAudio = !out.an && !extras.an && audioIndex >= 0;
    if (wantVideo) {
        // "copy" needs the frames left undecoded, which the hook cannot work with, so the two
        // together are refused before any encoder is looked up.
        const bool keep = vcodec == "copy";
        if (keep && out.CustomHook) {
            throw FFmpegException(
                "-vcodec copy and CustomHook are incompatible (frames are not decoded)");
        }
        // For "copy" the container's default encoder is still fetched, as the fallback keepAsItIs
        // uses when the container refuses the source codec.
        plan.videoCodec = vcodec.isEmpty() || keep
                              ? defaultEncoder(plan.format, out.FileName, AVMEDIA_TYPE_VIDEO)
                              : findEncoder(vcodec, AVMEDIA_TYPE_VIDEO);
        // When keepAsItIs refuses, the else-if tests the same null fallback and the picture is
        // left out. Likewise a video with no named codec is left out when the container has no
        // default encoder, with no note.
        if (keep && keepAsItIs(plan, input->streams[videoIndex], plan.videoCodec)) {
            plan.videoStream = videoIndex;
        } else if (plan.videoCodec) {
            plan.videoStream = videoIndex;
        }
    }
    if (wantAudio) {
        const bool keep = acodec == "copy";
        plan.audioCodec = acodec.isEmpty() || keep
                              ? defaultEncoder(plan.format, out.FileName, AVMEDIA_TYPE_AUDIO)
                              : findEncoder(acodec, AVMEDIA_TYPE_AUDIO);
        // With "copy" the tracks are tried even without a default encoder, since keepAsItIs may
        // copy them. Otherwise a null encoder means no sound.
        if (plan.audioCodec || keep) {
            // Every sound track where the container holds several, else the default one.
            const TrackSelection selection = parseTrackSelection(out.audioTracks, TrackKind::Audio);
            if (!selection.error.isEmpty()) {
                throw FFmpegException(selection.error);
            }
            const QList<int> kept =
                chooseTracks(ff::sourceTracks(input, AVMEDIA_TYPE_AUDIO), selection,
                             TrackKind::Audio, holdsSeveralTracks(plan.format));
            QList<int> converted;
            for (int index : kept) {
                // Per track: with "copy" each is copied, converted with the fallback, or left out.
                // Otherwise every kept track is converted with the one audio encoder.
                if (keep ? keepAsItIs(plan, input->streams[index], plan.audioCodec)
                         : plan.audioCodec != nullptr) {
                    converted << index;
                }
            }
            // The first track kept becomes the main sound stream and the rest follow it. For
            // example, kept [1, 3, 4] gives audioStream 1 and moreAudioStreams [3, 4].
            if (!converted.isEmpty()) {
                plan.audioStream = converted.first();
                plan.moreAudioStreams = converted.mid(1);
            }
        }
    }
    // A subtitle is only drawn when a picture is kept.
    if (out.burnSubtitle > 0 && plan.videoStream >= 0) {
        chooseBurnedSubtitle(input, out.burnSubtitle, plan);
    }
    // Subtitles are kept only beside a kept picture or sound, and are dropped when either sn flag
    // is set.
    if (!out.sn && !extras.sn && (plan.videoStream >= 0 || plan.audioStream >= 0)) {
        plan.subtitles = chooseSubtitles(input, plan.format, out.subtitleTracks);
    }
    // Chapters go only into containers that holdsSeveralTracks accepts.
    plan.chapters = input->nb_chapters > 0 && holdsSeveralTracks(plan.format);
    // This error carries OutputNotSetUp, so the windows can tell it from other failures.
    if (plan.videoStream < 0 && plan.audioStream < 0) {
        throw FFmpegException(
            QStringLiteral("Output file '%1' would hold no stream").arg(out.FileName),
            TErrorKind::OutputNotSetUp);
    }

    // 3. The preset.
    if (!out.vpre.trimmed().isEmpty() && !applyPreset(out.vpre, plan.videoOpts)) {
        // The preset is applied on top of the target's video options, replacing those it names. An
        // unknown name throws.
        throw FFmpegException(QStringLiteral("Preset \"%1\" not found").arg(out.vpre.trimmed()));
    }

    // 4. The remaining options, each replacing what the target or the preset set.
    if (out.vb > 0) {
        // A user bit rate replaces the target's or the preset's.
        plan.videoOpts.set("b", out.vb);
    }
    if (!out.crf.trimmed().isEmpty()) {
        // Constant quality: no bit rate (a target or preset's one included), which VP9 needs to
        // leave its constrained mode and the others to leave their average bit rate mode.
        plan.videoOpts.set("crf", out.crf.trimmed());
        plan.videoOpts.set("b", 0);
    }
    // Two passes need a converted picture with libx264 or libx265 and a bit rate of the user's
    // own. For example, passes 2 with libvpx-vp9 throws naming that encoder.
    if (out.passes >= 2 && plan.videoStream >= 0) {
        const QString name = QString::fromUtf8(plan.videoCodec->name);
        if (plan.copied.contains(plan.videoStream) ||
            (name != QLatin1String("libx264") && name != QLatin1String("libx265"))) {
            throw FFmpegException(QStringLiteral("Two passes work with libx264 and libx265, "
                                                 "not with %1")
                                      .arg(plan.copied.contains(plan.videoStream)
                                               ? QStringLiteral("a copied picture")
                                               : name));
        }
        if (out.vb <= 0) {
            throw FFmpegException("Two passes need a video bit rate");
        }
        plan.passes = 2;
        // A size is an average over the whole length: a peak rate below it (a handheld
        // preset's) would keep the file short of it.
        const qlonglong maxRate = plan.videoOpts.get("maxrate").toLongLong();
        if (maxRate > 0 && maxRate < out.vb) {
            // For example, a maxrate of 1500000 with vb 2000000 clears both maxrate and bufsize.
            plan.videoOpts.set("maxrate", 0);
            plan.videoOpts.set("bufsize", 0);
        }
    }
    if (out.ab > 0) {
        plan.audioOpts.set("b", out.ab);
    }
    if (out.ar > 0) {
        plan.sampleRate = out.ar;
    }
    if (out.ac > 0) {
        plan.channels = out.ac;
    }
    // -1 leaves the plan's volume unset; 0 and any value above it are taken as given.
    if (out.vol >= 0) {
        plan.volume = out.vol;
    }
    // -1 and 0 leave the loudness off. Any other value must lie within the range Loudness.h
    // defines, or it throws.
    if (out.loudness != -1 && out.loudness != 0) {
        if (out.loudness < kLowestLoudnessTarget || out.loudness > kHighestLoudnessTarget) {
            throw FFmpegException(QStringLiteral("Loudness %1 LUFS is out of range: the target "
                                                 "goes from %2 to %3 LUFS")
                                      .arg(out.loudness)
                                      .arg(kLowestLoudnessTarget)
                                      .arg(kHighestLoudnessTarget));
        }
        plan.loudness = out.loudness;
    }
    if (!out.r.trimmed().isEmpty()) {
        plan.frameRate = parseRate(out.r);
    }
    if (!out.aspect.trimmed().isEmpty()) {
        plan.aspect = parseAspect(out.aspect);
    }
    // Any value but 1 or 2 becomes 0, no deinterlacing.
    plan.deinterlace = out.deint == 1 || out.deint == 2 ? out.deint : 0;
    plan.cropTop = positive(out.croptop);
    plan.cropBottom = positive(out.cropbottom);
    plan.cropLeft = positive(out.cropleft);
    plan.cropRight = positive(out.cropright);
    if (plan.videoStream >= 0) {
        // Measured against the upright source size. For a width of 720, crops of 360 on the left
        // and 360 on the right total 720, which is not below it, so this throws.
        if (plan.cropLeft + plan.cropRight >= sourceWidth) {
            throw FFmpegException("Horizontal crop dimensions are outside the range of the "
                                  "original image.\nRemember to crop first and scale second.");
        }
        if (plan.cropTop + plan.cropBottom >= sourceHeight) {
            throw FFmpegException("Vertical crop dimensions are outside the range of the "
                                  "original image.\nRemember to crop first and scale second.");
        }
    }

    // 5. `s`, then 6. `vf`.
    plan.vf = out.vf.trimmed();
    if (!out.s.trimmed().isEmpty()) {
        // An explicit size replaces the target's size and is kept even when a filter chain is
        // given.
        parseSize(out.s, &plan.width, &plan.height);
    } else if (!plan.vf.isEmpty()) {
        // A filter chain of its own starts from the cropped source picture (its crop and
        // scale are worked out on the source's size) and makes the frame size itself: the
        // target's frame size does not scale the picture before it.
        plan.width = plan.height = 0;
    }
    // Any change to the picture is refused for a copied video. Deinterlacing 2 is not in this
    // list.
    if (plan.copied.contains(plan.videoStream) &&
        (!plan.vf.isEmpty() || plan.width > 0 || plan.height > 0 || plan.frameRate.num > 0 ||
         plan.aspect.num > 0 ||
         plan.cropTop + plan.cropBottom + plan.cropLeft + plan.cropRight > 0 ||
         plan.deinterlace == 1 || plan.drawnSubtitle >= 0)) {
        throw FFmpegException("-vcodec copy keeps the picture as it is: its size, frame rate, "
                              "aspect, crop, filters and drawn subtitles cannot change");
    }
    return plan;
}

} // namespace quarn
