// The frame stage of a conversion task: what happens to a decoded frame before it is encoded.
// Video frames of another size or format than the filters were set up for are scaled to it
// (conform), get their time stamps moved to the output's start, go through the frame hook's
// RGB round trip when a hook is on, and are fed to the filter graph; audio frames get
// continuous time stamps in 1/sample rate. The filters are then drained into the output stage
// (encodeFrame). Runs on the frame thread, which takes what the input stage hands over
// (frameThread) and, at the input's end, flushes the filters and the encoders. Owns the
// conforming scaler, the hook's picture and converters, the filtered frame, and each stream's
// graph, next input pts and end pts.
#include "media/TranscodeState.h"

#include <QImage>

#include <algorithm>
#include <exception>

namespace quarn {

// The frame thread: takes frames and subtitle packets until the input's end, which it carries
// through the filters and encoders. A failure ends the queue, so the input stage stops
// reading, and is thrown again by the run once this thread has been joined.
void TranscodeTask::Impl::frameThread() {
    try {
        Handover h;
        while (handovers.take(h)) {
            if (h.kind == Handover::Kind::End) {
                finishStreams();
                return;
            }
            // What was read before a stop and is still queued goes no further.
            if (!stopRequested()) {
                if (h.kind == Handover::Kind::Frame) {
                    decoded(*h.stream, h.frame.get(), h.duration);
                } else if (h.kind == Handover::Kind::Copied) {
                    writeCopied(*h.stream, h.packet.get());
                } else {
                    writeSubtitle(*h.subtitles, h.packet.get());
                }
            }
            h = Handover{};
        }
    } catch (...) {
        frameThreadError = std::current_exception();
        handovers.abort();
    }
}

void TranscodeTask::Impl::finishStreams() {
    for (Stream* s : allStreams()) {
        if (!s->active() || !s->out || s->copied || dropsOutput()) {
            continue;
        }
        // Closing at the end of the last frame lets the frame-rate filter keep that frame.
        s->graph.close(s->endPts);
        drainGraph(*s);
        if (!dropsOutput()) {
            sendToEncoder(*s, nullptr);
        }
    }
}

// duration: the frame's length in the stream's time base, 0 when unknown.
void TranscodeTask::Impl::decoded(Stream& s, AVFrame* f, int64_t duration) {
    int64_t pts = f->best_effort_timestamp;
    if (&s == &video) {
        f = conform(f);
        if (!f) {
            log(QStringLiteral("Cannot convert a frame of changed size or format"));
            return;
        }
        if (pictureStage.active()) {
            const bool ok = pictureStage.apply(f, staged.get());
            av_frame_unref(f);
            if (!ok) {
                log(QStringLiteral("Cannot turn upright or tone-map a frame"));
                return;
            }
            f = staged.get();
        }
        pts = pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : relative(s, pts);
        f->pts = pts;
        if (pts != AV_NOPTS_VALUE) {
            s.endPts = std::max(s.endPts == AV_NOPTS_VALUE ? pts : s.endPts,
                                pts + std::max<int64_t>(duration, 0));
        }
        // The hook is where a user's edits run: no frame reaches it once a stop was seen.
        if (hookActive && reachesOutput(s, f) && !stopRequested()) {
            runHook(f, pts);
        }
    } else {
        const AVRational srTb{1, f->sample_rate > 0 ? f->sample_rate : 1};
        if (pts != AV_NOPTS_VALUE) {
            pts = av_rescale_q(relative(s, pts), s.in->time_base, srTb);
        } else if (s.nextInPts != AV_NOPTS_VALUE) {
            pts = s.nextInPts;
        } else {
            pts = 0;
        }
        if (s.nextInPts != AV_NOPTS_VALUE && pts - s.nextInPts > f->sample_rate) {
            fillSilence(s, f, pts);
        }
        f->pts = pts;
        s.nextInPts = pts + f->nb_samples;
        s.endPts = s.nextInPts;
    }
    const int ret = s.graph.push(f);
    av_frame_unref(f);
    if (ret < 0) {
        log(QStringLiteral("Error feeding the filters: %1").arg(ff::errorText(ret)));
        return;
    }
    drainGraph(s);
}

// A hole in the sound alone (the picture goes on through it) is filled with silence here, a
// second at a time, up to the last second before `until` (the resampler fills that): left to
// the resampler, the whole hole would become one frame, gigabytes for an hour.
void TranscodeTask::Impl::fillSilence(Stream& s, const AVFrame* like, int64_t until) {
    const int rate = like->sample_rate;
    while (until - s.nextInPts > rate && !stopRequested()) {
        ff::FramePtr silence = ff::makeFrame();
        silence->format = like->format;
        silence->sample_rate = rate;
        silence->nb_samples = rate;
        check(av_channel_layout_copy(&silence->ch_layout, &like->ch_layout),
              QStringLiteral("Error while filling a gap in the sound"));
        check(av_frame_get_buffer(silence.get(), 0),
              QStringLiteral("Error while filling a gap in the sound"));
        av_samples_set_silence(silence->extended_data, 0, rate, like->ch_layout.nb_channels,
                               AVSampleFormat(like->format));
        silence->pts = s.nextInPts;
        s.nextInPts += rate;
        check(s.graph.push(silence.get()), QStringLiteral("Error feeding the filters"));
        drainGraph(s);
    }
}

// Returns the frame to use: f itself, or f scaled to the format the decoder was opened with.
AVFrame* TranscodeTask::Impl::conform(AVFrame* f) {
    const VideoSourceParams& to = decodedSource;
    if (f->width == to.width && f->height == to.height && f->format == to.format) {
        return f;
    }
    conformScaler.reset(sws_getCachedContext(conformScaler.release(), f->width, f->height,
                                             AVPixelFormat(f->format), to.width, to.height,
                                             to.format, SWS_BICUBIC, nullptr, nullptr, nullptr));
    av_frame_unref(conformed.get());
    conformed->format = to.format;
    conformed->width = to.width;
    conformed->height = to.height;
    if (!conformScaler || av_frame_get_buffer(conformed.get(), 0) < 0 ||
        av_frame_copy_props(conformed.get(), f) < 0) {
        return nullptr;
    }
    sws_scale(conformScaler.get(), f->data, f->linesize, 0, f->height, conformed->data,
              conformed->linesize);
    av_frame_unref(f);
    return conformed.get();
}

// Whether the filters keep this video frame: frames that end before the start offset
// (decoded from the key frame before it) and frames at or past the duration limit are
// dropped, so they need no hook.
bool TranscodeTask::Impl::reachesOutput(const Stream& s, const AVFrame* f) const {
    if (f->pts == AV_NOPTS_VALUE) {
        return true;
    }
    const int64_t start = av_rescale_q(f->pts, s.in->time_base, AV_TIME_BASE_Q);
    const int64_t length =
        av_rescale_q(std::max<int64_t>(f->pkt_duration, 0), s.in->time_base, AV_TIME_BASE_Q);
    if (start + length <= 0 && start < 0) {
        return false;
    }
    return limit == kUnsetTime || start < limit;
}

void TranscodeTask::Impl::runHook(AVFrame* f, int64_t relPts) {
    if (hookPicture.width() != f->width || hookPicture.height() != f->height) {
        hookPicture = QImage(f->width, f->height, QImage::Format_RGB888);
        if (hookPicture.isNull()) {
            log(QStringLiteral("hook buf malloc error."));
            return;
        }
    }
    if (!hookConverter.toRgb(f, hookPicture)) {
        log(QStringLiteral("Cannot initialize the toRGB conversion context"));
        hookActive = false;
        return;
    }
    THookInfo info;
    info.TaskIndex = index;
    info.Bitmap = &hookPicture;
    info.FrameNumber = ++hookFrames;
    info.Timestamp =
        relPts == AV_NOPTS_VALUE ? 0 : av_rescale_q(relPts, video.in->time_base, AV_TIME_BASE_Q);
    try {
        cb.hook(info);
    } catch (const std::exception& e) {
        log(QStringLiteral("Error occurs OnCustomHook: ") + QString::fromUtf8(e.what()));
        info.WriteBack = false;
    } catch (...) {
        log(QStringLiteral("Error occurs OnCustomHook: unknown error"));
        info.WriteBack = false;
    }
    if (info.StopHook) {
        hookActive = false;
    }
    if (info.WriteBack && !hookConverter.fromRgb(hookPicture, f)) {
        log(QStringLiteral("Cannot initialize the fromRGB conversion context"));
        hookActive = false;
    }
}

void TranscodeTask::Impl::drainGraph(Stream& s) {
    // One packet can make many frames (a frame rate step filling a gap in the time
    // stamps), so a stop is looked for before each.
    while (!stopRequested()) {
        const int ret = s.graph.pull(filtered.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return;
        }
        check(ret, QStringLiteral("Error while filtering"));
        encodeFrame(s, filtered.get());
        av_frame_unref(filtered.get());
    }
}

} // namespace quarn
