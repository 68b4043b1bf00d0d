// The input stage of a conversion task: demux + decode. Opens the input and picks the streams
// to convert, reads packets (the read-ahead of the start's seek first), reads on past damaged
// stretches, decodes, and keeps the account of what was lost (Damage) and how far the source
// was read. Owns the input file (ic), the packet being read, the decoder's output frame, the
// read-ahead, the damage and the time stamp repair (stamps); hands each decoded frame and
// each subtitle packet, in reading order, to the frame thread (handOver).
#include "media/TranscodeState.h"

#include "media/FFmpegException.h"
#include "media/KeyframeSeek.h"
#include "media/MediaInput.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace quarn {

namespace {

// Matroska counts its Duration, and FFmpeg's muxer each track's DURATION tag, from the time
// line's zero rather than from the first time stamp: for a file whose stamps start late, the
// values are where it ends, not how long it lasts.
bool lengthsCountFromZero(const AVFormatContext* ic) {
    return std::strncmp(ic->iformat->name, "matroska", 8) == 0;
}

// How long the file lasts from its first time stamp, microseconds; 0 when it does not say.
int64_t declaredLength(const AVFormatContext* ic) {
    if (ic->duration <= 0) {
        return 0;
    }
    const int64_t start = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    return lengthsCountFromZero(ic) && start > 0 && ic->duration > start ? ic->duration - start
                                                                         : ic->duration;
}

// Where a stream says it ends, microseconds; -1 when it does not say. Matroska keeps a
// track's length in its DURATION tag ("01:02:03.040000000"); a value that reaches past the
// stream's start is taken as its end (as FFmpeg writes it), the smaller of the two claims, so
// that a stream whose stamps start late is never taken for one cut short.
int64_t declaredEnd(const AVFormatContext* ic, const AVStream* st) {
    const int64_t start = st->start_time != AV_NOPTS_VALUE
                              ? av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q)
                              : 0;
    if (st->duration > 0) {
        return start + av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q);
    }
    const AVDictionaryEntry* tag = av_dict_get(st->metadata, "DURATION", nullptr, 0);
    const QStringList hms =
        tag ? QString::fromUtf8(tag->value).split(QLatin1Char(':')) : QStringList();
    if (hms.size() != 3) {
        return -1;
    }
    bool ok[3] = {};
    const double secs =
        hms[0].toInt(&ok[0]) * 3600.0 + hms[1].toInt(&ok[1]) * 60.0 + hms[2].toDouble(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2] || secs <= 0) {
        return -1;
    }
    const int64_t tagged = int64_t(secs * 1e6);
    return lengthsCountFromZero(ic) && start > 0 && tagged > start ? tagged : start + tagged;
}

QString seconds(int64_t micros) {
    return QString::number(double(micros) / 1e6, 'f', 1);
}

} // namespace

// FFmpeg's reads ask this while the input opens: a stop ends a slow opening at once.
int TranscodeTask::Impl::interruptOpening(void* opaque) {
    return static_cast<Impl*>(opaque)->stopRequested() ? 1 : 0;
}

void TranscodeTask::Impl::openInput() {
    InputExtras extras = parseExtOptions(input.ExtOptions);
    QString error;
    ic = ff::openInput(input.FileName, input.ForcedFormat, &extras.demuxerOptions, &error,
                       {&Impl::interruptOpening, this});
    if (!ic) {
        if (stopped) {
            return; // not a failure: the run ends as stopped
        }
        throw FFmpegException(error);
    }
    auto pick = [&](Stream& s, int wanted, AVMediaType type) {
        if (wanted >= 0 && wanted < int(ic->nb_streams) &&
            ic->streams[wanted]->codecpar->codec_type == type) {
            s.inIndex = wanted;
            s.in = ic->streams[wanted];
        }
    };
    pick(video, plan.videoStream, AVMEDIA_TYPE_VIDEO);
    pick(audio, plan.audioStream, AVMEDIA_TYPE_AUDIO);
    if (!video.active() && !audio.active()) {
        throw FFmpegException(QStringLiteral("%1: no stream to convert").arg(input.FileName),
                              TErrorKind::OutputNotSetUp);
    }
    for (int wanted : plan.moreAudioStreams) {
        pick(moreAudio.emplace_back(), wanted, AVMEDIA_TYPE_AUDIO);
        if (!moreAudio.back().active()) {
            moreAudio.pop_back();
        }
    }
    for (Stream* s : allStreams()) {
        s->copied = s->active() && plan.copied.contains(s->inIndex);
    }
    for (const OutputPlan::Subtitle& wanted : plan.subtitles) {
        if (wanted.stream >= 0 && wanted.stream < int(ic->nb_streams) &&
            ic->streams[wanted.stream]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            Subtitles& t = subtitles.emplace_back();
            t.inIndex = wanted.stream;
            t.in = ic->streams[wanted.stream];
            t.encoder = wanted.encoder;
        }
    }
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        if (!streamFor(int(i)) && !subtitlesFor(int(i))) {
            ic->streams[i]->discard = AVDISCARD_ALL;
        }
    }

    const int64_t fileStart = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    const int64_t asked = input.StartOffset > 0 ? input.StartOffset : 0;
    origin = fileStart + asked;
    if (asked > 0 && !seekToKeyframeBefore(ic.get(), video.inIndex, origin, readAhead)) {
        log(QStringLiteral("%1: could not seek to %2 us").arg(input.FileName).arg(asked));
    }
    limit = input.DurationLimit > 0 ? input.DurationLimit : kUnsetTime;
    if (asked > 0 && video.copied) {
        startAtKeyframe(fileStart);
    }
    const int64_t offset = origin - fileStart;
    if (const int64_t length = declaredLength(ic.get()); length > 0) {
        totalTime = std::max<int64_t>(0, length - offset);
    }
    if (limit != kUnsetTime && (totalTime == 0 || limit < totalTime)) {
        totalTime = limit;
    }
    stamps.setUp(ic.get(), origin, offset, [this](const QString& line) { log(line); });
}

// A copied picture can only begin with a key frame: the output starts at the one at or before
// the asked start (where the seek left the reading), and the end stays where it was asked.
// fileStart: the file's first time stamp, microseconds.
void TranscodeTask::Impl::startAtKeyframe(int64_t fileStart) {
    int64_t key = fileStart; // the seek fell back to the file's start
    if (!readAhead.empty() && readAhead.back()->stream_index == video.inIndex) {
        const AVPacket* k = readAhead.back().get();
        const int64_t t = k->pts != AV_NOPTS_VALUE ? k->pts : k->dts;
        if (t != AV_NOPTS_VALUE) {
            key = std::max(fileStart, av_rescale_q(t, video.in->time_base, AV_TIME_BASE_Q));
        }
    }
    if (key >= origin) {
        return;
    }
    if (limit != kUnsetTime) {
        limit += origin - key;
    }
    log(QStringLiteral("%1: the kept picture starts at its key frame %2 ms before the start")
            .arg(input.FileName)
            .arg((origin - key) / 1000));
    origin = key;
}

void TranscodeTask::Impl::openDecoder(Stream& s) {
    ff::Dictionary options;
    options.set("threads", "auto");
    QString error;
    const bool video = s.in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    s.dec =
        ff::openDecoder(s.in, options, &error,
                        video ? av_guess_frame_rate(ic.get(), s.in, nullptr) : AVRational{0, 1});
    if (!s.dec) {
        throw FFmpegException(error);
    }
}

// Asked for every packet read: no allocation here.
auto TranscodeTask::Impl::streamFor(int inIndex) -> Stream* {
    for (Stream* s : {&video, &audio}) {
        if (s->active() && s->inIndex == inIndex) {
            return s;
        }
    }
    for (Stream& s : moreAudio) {
        if (s.inIndex == inIndex) {
            return &s;
        }
    }
    return nullptr;
}

auto TranscodeTask::Impl::subtitlesFor(int inIndex) -> Subtitles* {
    for (Subtitles& t : subtitles) {
        if (t.inIndex == inIndex) {
            return &t;
        }
    }
    return nullptr;
}

int TranscodeTask::Impl::readPacket() {
    if (readAhead.empty()) {
        return av_read_frame(ic.get(), packet.get());
    }
    av_packet_move_ref(packet.get(), readAhead.front().get());
    readAhead.pop_front();
    return 0;
}

// Returns true when the input was read to its end, false when stopped (or when the frame
// thread failed: the run then throws its error).
bool TranscodeTask::Impl::readLoop() {
    bool videoDone = !video.active(), audioDone = !audio.active();
    int errorsInARow = 0;
    for (;;) {
        if (stopRequested() || frameThreadGone) {
            return false;
        }
        const int ret = readPacket();
        if (ret == AVERROR_EOF ||
            (ret < 0 && ic->pb && ic->pb->eof_reached && ret != AVERROR_INVALIDDATA)) {
            noteEnd();
            return true;
        }
        if (ret < 0) {
            if (ret == AVERROR_EXIT && stopRequested()) {
                return false;
            }
            // A damaged stretch: read on past it, as the ffmpeg tool's demuxers resync;
            // a demuxer that cannot get past it ends the reading there.
            log(QStringLiteral("Error reading '%1': %2").arg(input.FileName, ff::errorText(ret)));
            if (damage.readError.isEmpty()) {
                damage.readError = ff::errorText(ret);
                damage.readErrorAt = readUpTo;
            }
            if (++errorsInARow >= kReadErrorsInARow) {
                noteEnd();
                return true;
            }
            continue;
        }
        errorsInARow = 0;
        Stream* s = streamFor(packet->stream_index);
        const bool main = s == &video || s == &audio;
        if (s && stamps.admit(s->in, packet.get())) {
            // The picture and the first sound track tell how far the source was read and
            // when the reading ends.
            if (main) {
                noteRead(*s, packet.get());
            }
            const bool within =
                s->copied ? handOverCopied(*s, packet.get()) : !pastLimit(*s, packet.get());
            if (within && !s->copied) {
                decodePacket(*s, packet.get());
            } else if (!within && main) {
                (s == &video ? videoDone : audioDone) = true;
            }
        } else if (Subtitles* t = subtitlesFor(packet->stream_index)) {
            handOverSubtitle(*t, packet.get());
        }
        av_packet_unref(packet.get());
        if (videoDone && audioDone) {
            return true;
        }
    }
}

bool TranscodeTask::Impl::pastLimit(const Stream& s, const AVPacket* pkt) const {
    if (limit == kUnsetTime || pkt->pts == AV_NOPTS_VALUE) {
        return false;
    }
    // Read a second beyond the limit, so frames reordered by the decoder still arrive.
    const int64_t t = av_rescale_q(relative(s, pkt->pts), s.in->time_base, AV_TIME_BASE_Q);
    return t > limit + 1000000;
}

void TranscodeTask::Impl::noteRead(const Stream& s, const AVPacket* pkt) {
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts != AV_NOPTS_VALUE) {
        const int64_t end = av_rescale_q(relative(s, ts) + std::max<int64_t>(pkt->duration, 0),
                                         s.in->time_base, AV_TIME_BASE_Q);
        // In the source's own time: a gap closed for the conversion was read all the same.
        readUpTo = std::max(readUpTo, end + stamps.restoredShift(end));
    }
}

void TranscodeTask::Impl::decodePacket(Stream& s, const AVPacket* pkt) {
    int ret = avcodec_send_packet(s.dec.get(), pkt);
    if (ret < 0 && ret != AVERROR_EOF) {
        // A damaged packet: the decoder conceals what it can, as the ffmpeg tool does.
        log(QStringLiteral("Error decoding stream #%1: %2").arg(s.inIndex).arg(ff::errorText(ret)));
        if (pkt) {
            noteDamagedPacket(s, pkt);
            return;
        }
    }
    for (;;) {
        ret = avcodec_receive_frame(s.dec.get(), frame.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return;
        }
        if (ret < 0) {
            log(QStringLiteral("Error decoding stream #%1: %2")
                    .arg(s.inIndex)
                    .arg(ff::errorText(ret)));
            noteDamagedPacket(s, nullptr);
            return;
        }
        if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT)) {
            ++damage.frames;
        }
        s.decodedAny = true;
        Handover h;
        h.kind = Handover::Kind::Frame;
        h.stream = &s;
        h.duration = frame->pkt_duration;
        if (h.duration <= 0 && s.in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            s.dec->framerate.num > 0) {
            h.duration = av_rescale_q(1, av_inv_q(s.dec->framerate), s.in->time_base);
        }
        h.frame = ff::makeFrame();
        av_frame_move_ref(h.frame.get(), frame.get());
        if (!handOver(h, ff::frameBytes(h.frame.get()))) {
            return;
        }
    }
}

// Puts an item in the frame thread's queue, waiting while it is full. False when a stop came
// meanwhile or the frame thread has ended early; the item is then dropped.
bool TranscodeTask::Impl::handOver(Handover& h, int64_t bytes) {
    for (;;) {
        switch (handovers.put(h, bytes, kHandoverWait)) {
        case StageQueue<Handover>::Put::Done:
            return true;
        case StageQueue<Handover>::Put::Aborted:
            frameThreadGone = true;
            return false;
        case StageQueue<Handover>::Put::Full:
            if (stopRequested()) {
                return false;
            }
            break;
        }
    }
}

// Hands a new reference to a packet (a subtitle's, or a copied stream's) to the frame thread.
void TranscodeTask::Impl::handOverPacket(Handover& h, const AVPacket* pkt) {
    h.packet = ff::makePacket();
    check(av_packet_ref(h.packet.get(), pkt), QStringLiteral("Cannot copy a packet"));
    handOver(h, pkt->size);
}

void TranscodeTask::Impl::handOverSubtitle(Subtitles& t, const AVPacket* pkt) {
    Handover h;
    h.kind = Handover::Kind::Subtitle;
    h.subtitles = &t;
    handOverPacket(h, pkt);
}

// A packet of a copied stream within the converted range goes to the frame thread as it is.
// The range ends exactly at the limit, counted in decoding order, so every picture kept has the
// pictures it refers to. False once the packet lies past the limit.
bool TranscodeTask::Impl::handOverCopied(Stream& s, const AVPacket* pkt) {
    const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    if (ts != AV_NOPTS_VALUE) {
        const int64_t at = av_rescale_q(relative(s, ts), s.in->time_base, AV_TIME_BASE_Q);
        if (limit != kUnsetTime && at >= limit) {
            return false;
        }
        // Sound read with the picture's key frame, or ahead of an exact start, that ends
        // before the output's start is not part of it.
        const int64_t end =
            at + av_rescale_q(std::max<int64_t>(pkt->duration, 0), s.in->time_base, AV_TIME_BASE_Q);
        if (&s != &video && input.StartOffset > 0 && end <= 0) {
            return true;
        }
    }
    Handover h;
    h.kind = Handover::Kind::Copied;
    h.stream = &s;
    handOverPacket(h, pkt);
    return true;
}

// At the input's end: what the decoders still hold goes to the frame thread too.
void TranscodeTask::Impl::flushDecoders() {
    for (Stream* s : allStreams()) {
        if (s->active() && s->out && !s->copied && !dropsOutput()) {
            decodePacket(*s, nullptr);
        }
    }
}

void TranscodeTask::Impl::noteDamagedPacket(const Stream& s, const AVPacket* pkt) {
    // Before its first frame a decoder refuses what lies before the first key frame or
    // header it can start from (after a seek, or a recording begun mid-stream): no damage.
    if (!s.decodedAny) {
        return;
    }
    ++damage.packets;
    if (pkt && pkt->duration > 0) {
        damage.packetTime += av_rescale_q(pkt->duration, s.in->time_base, AV_TIME_BASE_Q);
    }
}

// A demuxer reports a file that was cut short as an ordinary end. When the container
// itself states its length (not an estimate from the bit rate) and the data ran out well
// before it, the source is truncated or damaged: what was read is kept, and the shortfall
// is told as a loss.
void TranscodeTask::Impl::noteEnd() {
    if (ic->pb && ic->pb->error < 0 && damage.readError.isEmpty()) {
        damage.readError = ff::errorText(ic->pb->error);
        damage.readErrorAt = readUpTo;
    }
    if (limit != kUnsetTime || totalTime <= 0 ||
        ic->duration_estimation_method != AVFMT_DURATION_FROM_STREAM) {
        return;
    }
    // Only the converted streams count: another track of the file may well run longer.
    int64_t declared = -1;
    for (const Stream* st : {&video, &audio}) {
        if (st->active() && st->in) {
            declared = std::max(declared, declaredEnd(ic.get(), st->in) - origin);
        }
    }
    // A short way to go is the encoder delay or padding of the last packet, not a loss.
    const int64_t missing = declared - readUpTo;
    if (declared > 0 && missing > 250000 && missing > declared / 100) {
        damage.declared = declared;
    }
}

TaskLosses TranscodeTask::Impl::losses() const {
    TaskLosses out;
    QStringList parts;
    // The text follows the file's name wherever it is shown: it does not repeat it.
    if (damage.declared > 0) {
        parts << QStringLiteral("the file ends after %1 s although it declares %2 s")
                     .arg(seconds(readUpTo), seconds(damage.declared));
        out.missingTime = damage.declared - readUpTo;
    }
    if (!damage.readError.isEmpty()) {
        parts << QStringLiteral("reading stopped at a damaged stretch after %1 s (%2)")
                     .arg(seconds(damage.readErrorAt), damage.readError);
    }
    if (damage.packets > 0) {
        parts << (damage.packets == 1
                      ? QStringLiteral("1 damaged packet could not be decoded whole")
                      : QStringLiteral("%1 damaged packets could not be decoded whole")
                            .arg(damage.packets));
        out.missingTime += damage.packetTime;
    }
    if (damage.frames > 0) {
        parts << (damage.frames == 1
                      ? QStringLiteral("1 damaged frame was patched up")
                      : QStringLiteral("%1 damaged frames were patched up").arg(damage.frames));
    }
    if (damage.subtitleEvents > 0) {
        parts << (damage.subtitleEvents == 1
                      ? QStringLiteral("1 subtitle event could not be converted")
                      : QStringLiteral("%1 subtitle events could not be converted")
                            .arg(damage.subtitleEvents));
    }
    // What was done otherwise than asked (a stream kept as it is where the container cannot
    // take it), then the gaps closed.
    QStringList changed = plan.notes;
    if (!keepsGaps) {
        QStringList closed = stamps.closedGaps();
        for (QString& gap : closed) {
            gap += QStringLiteral(" was closed");
        }
        if (!closed.isEmpty()) {
            closed.front()[0] = closed.front()[0].toUpper();
            changed << closed.join(QStringLiteral("; "));
        }
    }
    if (!changed.isEmpty()) {
        out.changes = changed.join(QStringLiteral(". ")) + QLatin1Char('.');
    }
    if (parts.isEmpty()) {
        return out;
    }
    parts.front()[0] = parts.front()[0].toUpper();
    out.reason = parts.join(QStringLiteral("; "));
    if (out.missingTime >= 100000) {
        out.reason += QStringLiteral(": %1 s are missing").arg(seconds(out.missingTime));
    }
    out.reason += QLatin1Char('.');
    return out;
}

} // namespace quarn
