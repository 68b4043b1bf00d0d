// The output stage of a conversion task: encode + mux. Takes each filtered frame into the
// encoder's time base, hands video frames to the encoder thread and audio frames to their
// encoders, writes the packets that come back and the subtitle packets (copied, or text
// re-encoded in the container's format), and gives the preview and the progress. Owns the
// output file (oc) once its header is written, the encoders, the output packets, the counts
// of what was written, and the preview and progress timing.
#include "media/TranscodeState.h"

#include "media/FFmpegException.h"

extern "C" {
#include <libavfilter/buffersink.h>
}

#include <algorithm>
#include <climits>
#include <cstring>

namespace quarn {

void TranscodeTask::Impl::encodeFrame(Stream& s, AVFrame* f) {
    const AVRational sinkTb = av_buffersink_get_time_base(s.graph.sink());
    if (f->pts != AV_NOPTS_VALUE) {
        f->pts = av_rescale_q(f->pts, sinkTb, s.encTimeBase);
    }
    if (&s != &video) {
        // Audio timestamps must not run backwards; the resampler fills real gaps.
        if (s.nextOutPts != AV_NOPTS_VALUE && (f->pts == AV_NOPTS_VALUE || f->pts < s.nextOutPts)) {
            f->pts = s.nextOutPts;
        }
        s.nextOutPts = f->pts + f->nb_samples;
    } else {
        f->pict_type = AV_PICTURE_TYPE_NONE;
        ++outputFrames;
        maybePreview(f);
    }
    if (f->pts != AV_NOPTS_VALUE) {
        currentTime = std::max(currentTime, av_rescale_q(f->pts, s.encTimeBase, AV_TIME_BASE_Q));
    }
    sendToEncoder(s, f);
    maybeProgress();
}

void TranscodeTask::Impl::sendToEncoder(Stream& s, AVFrame* f) {
    if (s.worker) {
        sendToWorker(s, f);
        return;
    }
    int ret = avcodec_send_frame(s.enc.get(), f);
    if (ret == AVERROR_EOF) {
        return;
    }
    check(ret, QStringLiteral("Error while encoding"));
    for (;;) {
        ret = avcodec_receive_packet(s.enc.get(), outPacket.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return;
        }
        check(ret, QStringLiteral("Error while encoding"));
        writePacket(s, outPacket.get());
        // While the encoder gives up what it holds (each packet may cost a whole frame's
        // encoding), a stop is looked for.
        if (!f && stopCutsFlush()) {
            return;
        }
    }
}

// Video: hands the frame (null = the flush) to the encoder thread, writing what it returns
// meanwhile. The task thread waits only in short slices, so a stop is seen within one.
// After the flush it waits for the last packet (unless a stop cuts that short).
void TranscodeTask::Impl::sendToWorker(Stream& s, AVFrame* f) {
    static constexpr std::chrono::milliseconds kSlice{10};
    for (;;) {
        if (writeReturned(s) == AVERROR_EOF) {
            return;
        }
        const int ret = s.worker->send(f);
        if (ret == 0 || ret == AVERROR_EOF) {
            break;
        }
        // A stopped task drops its frame (the caller unrefs it); the flush still gets
        // its budget when the output is kept.
        if (f ? stopRequested() : stopCutsFlush()) {
            return;
        }
        s.worker->waitForChange(kSlice);
    }
    if (f) {
        return;
    }
    while (writeReturned(s) != AVERROR_EOF) {
        if (stopCutsFlush()) {
            return;
        }
        s.worker->waitForChange(kSlice);
    }
}

// Writes the packets the video encoder thread has returned so far.
int TranscodeTask::Impl::writeReturned(Stream& s) {
    int ret;
    while ((ret = s.worker->receive(outPacket.get())) == 0) {
        writePacket(s, outPacket.get());
    }
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
        check(ret, QStringLiteral("Error while encoding"));
    }
    return ret;
}

// A container that keeps time stamps gets the source's own times back: what lies after a gap
// closed for the filters goes after the gap again, the picture and the sound alike, so no
// filler frame is written and the sound stays with the picture.
void TranscodeTask::Impl::reopenGaps(AVPacket* pkt, AVRational tb) const {
    if (!keepsGaps) {
        return;
    }
    for (int64_t* t : {&pkt->pts, &pkt->dts}) {
        if (*t != AV_NOPTS_VALUE) {
            const int64_t shift = stamps.restoredShift(av_rescale_q(*t, tb, AV_TIME_BASE_Q));
            *t += av_rescale_q(shift, AV_TIME_BASE_Q, tb);
        }
    }
}

// How far into the source an output time lies (microseconds from the origin): the gaps
// closed before it count as converted.
int64_t TranscodeTask::Impl::sourceTime(int64_t outputTime) const {
    return outputTime + stamps.restoredShift(outputTime);
}

void TranscodeTask::Impl::writePacket(Stream& s, AVPacket* pkt) {
    reopenGaps(pkt, s.encTimeBase);
    pkt->stream_index = s.out->index;
    av_packet_rescale_ts(pkt, s.encTimeBase, s.out->time_base);
    packetBytes += pkt->size;
    checkOutput(av_interleaved_write_frame(oc.get(), pkt),
                QStringLiteral("Error writing '%1'").arg(plan.fileName));
    ++s.packetsWritten;
}

// A packet of a copied stream, its time moved to the output's start.
void TranscodeTask::Impl::writeCopied(Stream& s, AVPacket* pkt) {
    const int64_t shift = av_rescale_q(origin, AV_TIME_BASE_Q, s.in->time_base);
    for (int64_t* t : {&pkt->pts, &pkt->dts}) {
        if (*t != AV_NOPTS_VALUE) {
            *t -= shift;
        }
    }
    pkt->pos = -1;
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts != AV_NOPTS_VALUE) {
        const int64_t end = ts + std::max<int64_t>(pkt->duration, 0);
        currentTime = std::max(currentTime, av_rescale_q(end, s.in->time_base, AV_TIME_BASE_Q));
    }
    if (&s == &video) {
        ++outputFrames;
    }
    writePacket(s, pkt);
    maybeProgress();
}

// After a stop with the output kept, the encoders' remaining packets are written only
// while a short budget allows; with the output thrown away, not at all.
bool TranscodeTask::Impl::stopCutsFlush() {
    return stopRequested() && (dropsOutput() || Clock::now() - stopSeen > kStopFlushBudget);
}

// A subtitle packet within the converted range goes to the output: copied with its time
// moved to the output's start, or decoded and encoded in the container's text format.
// A subtitle event the output goes without (damaged, or more than the output's format holds,
// as MP4's text format takes at most 64 KiB an event): the task tells it among its losses.
void TranscodeTask::Impl::loseSubtitleEvent(int64_t at, const QString& why) {
    ++damage.subtitleEvents;
    log(QStringLiteral("%1: the subtitle event at %2 s is left out: %3")
            .arg(input.FileName)
            .arg(double(at) / AV_TIME_BASE, 0, 'f', 3)
            .arg(why));
}

void TranscodeTask::Impl::writeSubtitle(Subtitles& t, const AVPacket* pkt) {
    if (!t.out) {
        return;
    }
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts == AV_NOPTS_VALUE) {
        return;
    }
    const int64_t shift = av_rescale_q(origin, AV_TIME_BASE_Q, t.in->time_base);
    const int64_t at = av_rescale_q(ts - shift, t.in->time_base, AV_TIME_BASE_Q);
    if (at < 0 || (limit != kUnsetTime && at >= limit)) {
        return;
    }
    AVPacket* out = subtitlePacket.get();
    if (!t.enc) {
        check(av_packet_ref(out, pkt), QStringLiteral("Cannot copy a subtitle"));
        out->pts = ts - shift;
        out->dts = out->pts;
        av_packet_rescale_ts(out, t.in->time_base, t.out->time_base);
    } else {
        AVSubtitle sub{};
        int got = 0;
        if (avcodec_decode_subtitle2(t.dec.get(), &sub, &got, const_cast<AVPacket*>(pkt)) < 0) {
            loseSubtitleEvent(at, QStringLiteral("it could not be read"));
            return;
        }
        if (!got) {
            return;
        }
        const int64_t start = at + int64_t(sub.start_display_time) * 1000;
        int64_t shownMs = int64_t(sub.end_display_time) - int64_t(sub.start_display_time);
        if (sub.end_display_time == UINT32_MAX || shownMs <= 0) {
            shownMs = av_rescale_q(std::max<int64_t>(pkt->duration, 0), t.in->time_base,
                                   AVRational{1, 1000});
        }
        sub.pts = start;
        sub.start_display_time = 0;
        sub.end_display_time = uint32_t(std::max<int64_t>(shownMs, 0));
        // The encoder writes into a buffer it cannot grow: room for the event's text with
        // its markup, however long the event is.
        size_t room = 1 << 16;
        for (unsigned i = 0; i < sub.num_rects; ++i) {
            const AVSubtitleRect* r = sub.rects[i];
            room += (r->ass ? std::strlen(r->ass) : 0) + (r->text ? std::strlen(r->text) : 0);
        }
        room = std::min<size_t>(room, INT_MAX);
        if (t.encoded.size() < room) {
            t.encoded.resize(room); // kept: the encoder's output is copied into the packet
        }
        const int size =
            avcodec_encode_subtitle(t.enc.get(), t.encoded.data(), int(t.encoded.size()), &sub);
        avsubtitle_free(&sub);
        if (size <= 0 || av_new_packet(out, size) < 0) {
            loseSubtitleEvent(at, size < 0 ? ff::errorText(size)
                                           : QStringLiteral("the encoder gave nothing"));
            return;
        }
        std::memcpy(out->data, t.encoded.data(), size_t(size));
        out->pts = av_rescale_q(start, AV_TIME_BASE_Q, t.out->time_base);
        out->dts = out->pts;
        out->duration = av_rescale_q(shownMs, AVRational{1, 1000}, t.out->time_base);
    }
    out->stream_index = t.out->index;
    packetBytes += out->size;
    checkOutput(av_interleaved_write_frame(oc.get(), out),
                QStringLiteral("Error writing '%1'").arg(plan.fileName));
}

// A finished task whose output lacks a stream it was to carry (no frame of it could be
// decoded, or none lies in the converted range) fails instead of passing off a file no
// player can use as a conversion.
void TranscodeTask::Impl::checkContent() const {
    for (const Stream* st : {&video, &audio}) {
        if (st->active() && st->out && st->packetsWritten == 0) {
            throw FFmpegException(
                QStringLiteral("'%1': no %2 could be decoded from it, so the output would "
                               "hold no %2")
                    .arg(input.FileName,
                         st == &video ? QStringLiteral("picture") : QStringLiteral("sound")));
        }
    }
}

void TranscodeTask::Impl::maybePreview(const AVFrame* f) {
    if (!cb.preview) {
        return;
    }
    const auto now = Clock::now();
    if (now - lastPreview < std::chrono::milliseconds(cb.previewIntervalMs)) {
        return;
    }
    lastPreview = now;
    TPreviewInfo info;
    info.TaskIndex = index;
    info.Bitmap = previewConverter.snapshot(f);
    info.FrameNumber = outputFrames;
    // A frame without a time stamp shows how far the output got instead.
    info.Timestamp = f->pts != AV_NOPTS_VALUE
                         ? av_rescale_q(f->pts, video.encTimeBase, AV_TIME_BASE_Q)
                         : currentTime;
    if (!info.Bitmap.isNull()) {
        cb.preview(info);
    }
}

TProgressInfo TranscodeTask::Impl::progressInfo() const {
    TProgressInfo info;
    info.TaskIndex = index;
    const int64_t converted = sourceTime(currentTime);
    info.CurrentTime = totalTime > 0 ? std::min(converted, totalTime) : converted;
    info.TotalTime = totalTime;
    info.MeasureShare = measureShare;
    // Muxers such as Matroska's hold a whole cluster (seconds of packets) before it reaches
    // the file, so the file's position alone lags behind; what was handed to the muxer
    // counts as written.
    const int64_t onDisk = oc && oc->pb ? std::max<int64_t>(0, avio_tell(oc->pb)) : 0;
    info.OutputSize = fileBytes >= 0 ? fileBytes : std::max(onDisk, headerBytes + packetBytes);
    return info;
}

void TranscodeTask::Impl::maybeProgress() {
    if (!cb.progress) {
        return;
    }
    const auto now = Clock::now();
    if (now - lastProgress < std::chrono::milliseconds(cb.progressIntervalMs)) {
        return;
    }
    lastProgress = now;
    cb.progress(progressInfo());
}

} // namespace quarn
