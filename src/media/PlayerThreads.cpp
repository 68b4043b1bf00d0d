// The engine's player's playback threads: the demuxer, the video thread (decode, hook, wait,
// present), the audio thread (decode, resample into the ring) and SDL's audio callback.
#include "media/KeyframeSeek.h"
#include "media/PlayerSession.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <thread>

namespace quarn {

using player::NoTime;
using player::nowMicros;

namespace {

// Above this total of bytes in both queues, the demuxer rests whatever durations the queues
// report.
constexpr int64_t MaxQueueBytes = 15 * 1024 * 1024;
// The longest a resting demuxer or a paused thread sleeps before it looks at its state again.
constexpr auto Rest = std::chrono::milliseconds(10);
// Caps a single sleep, so a thread waiting for a frame's time rechecks abort, serial and clock at
// least this often.
constexpr int64_t MaxWaitStep = 10000;        // microseconds a waiting thread sleeps at most
// Microseconds: a frame due more than 2 s ahead of the clock is treated as a jump in the timeline
// rather than waited for.
constexpr int64_t DiscontinuityGap = 2000000; // a frame further ahead than this is shown now

// Waits under m, with wakeUp as the condition and Rest as the limit, so the caller's loop runs
// again at least every Rest.
template <typename WakeUp> void rest(std::mutex& m, std::condition_variable& cv, WakeUp wakeUp) {
    std::unique_lock lock(m);
    player::waitFor(cv, lock, Rest, wakeUp);
}

// For example, a 50 ms delay becomes a 10 ms sleep and a negative one no sleep. The caller's loop
// then computes the remaining delay afresh.
void sleepMicros(int64_t us) {
    std::this_thread::sleep_for(std::chrono::microseconds(std::clamp<int64_t>(us, 0, MaxWaitStep)));
}

// Volume 0..128 on signed 16-bit samples.
void copyScaled(uint8_t* out, const uint8_t* in, int bytes, int volume) {
    // Full volume and silence need no per-sample work.
    if (volume >= 128) {
        std::memcpy(out, in, size_t(bytes));
        return;
    }
    if (volume <= 0) {
        std::memset(out, 0, size_t(bytes));
        return;
    }
    // Integer division truncates toward zero: at volume 64, a sample of 1001 becomes 500 and -1001
    // becomes -500.
    const int n = bytes / 2;
    auto* o = reinterpret_cast<int16_t*>(out);
    const auto* i = reinterpret_cast<const int16_t*>(in);
    for (int k = 0; k < n; ++k) {
        o[k] = int16_t((int32_t(i[k]) * volume) / 128);
    }
}

// Rescales the decoder's best-effort timestamp from the stream's time base to microseconds from
// the file's start. A frame without one gets the caller's prediction, the end of the previous
// frame.
int64_t framePts(const AVFrame* frame, const AVStream* st, int64_t start, int64_t fallback) {
    const int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) {
        return fallback;
    }
    return av_rescale_q(ts, st->time_base, AV_TIME_BASE_Q) - start;
}

} // namespace

// The audio clock leads when a device exists, the clock was set under the current serial, and the
// sound has not run out (decoded to its end with the ring drained). Otherwise the external clock
// is used, but only if it belongs to the current serial. NoTime means no clock yet since the last
// seek; waitUntilDue then starts the external clock at the frame.
int64_t PlayerEngine::masterClock(const Session& s, int64_t now) const {
    const int serial = s.serial.load();
    if (s.device && s.audioClock.serial() == serial &&
        !(s.audioDone.load() == serial && s.ring.empty())) {
        const int64_t a = s.audioClock.get(now);
        if (a != NoTime) {
            return a;
        }
    }
    if (s.externalClock.serial() != serial) {
        return NoTime;
    }
    return s.externalClock.get(now);
}

void PlayerEngine::demuxMain(Session& s) {
    AVFormatContext* ic = s.ic.get();
    // A missing stream's time base is never read, because its queue counts as having enough.
    const AVRational videoBase = s.videoIndex >= 0 ? s.videoStream()->time_base : AVRational{1, 1};
    const AVRational audioBase = s.audioIndex >= 0 ? s.audioStream()->time_base : AVRational{1, 1};
    ff::PacketPtr packet = ff::makePacket();
    bool ended = false;
    // The serial for which psEnd was last posted, so the end is reported once per seek.
    int endReported = 0;
    // Wakes a resting demuxer early on abort or on a new seek.
    auto wakeUp = [&s] { return s.abort.load() || s.seekPending; };
    // Hands a packet to its stream's decoder; packets of other streams are dropped.
    auto queuePacket = [&s](ff::PacketPtr p) {
        if (p->stream_index == s.videoIndex) {
            s.videoQueue.put(std::move(p));
        } else if (p->stream_index == s.audioIndex) {
            s.audioQueue.put(std::move(p));
        }
    };
    while (!s.abort) {
        bool seek = false;
        int64_t position = 0;
        int flags = 0, serial = 0;
        {
            // The request is taken and cleared under the control lock, so a Seek arriving
            // meanwhile stays pending for the next turn of the loop.
            std::lock_guard lock(s.control);
            if (s.seekPending) {
                seek = true;
                position = s.seekPosition;
                flags = s.seekFlags;
                serial = s.seekSerial;
                s.seekPending = false;
            }
        }
        if (seek) {
            // Seek positions are relative to the file's start, while the demuxer works in absolute
            // AV_TIME_BASE timestamps.
            const int64_t ts = position + s.startTime;
            // An exact seek starts decoding at a key frame at or before the target, whatever
            // packet the demuxer lands on; the decoders drop what lies before the target.
            std::deque<ff::PacketPtr> readAhead;
            // Lands on any packet, with no bound on either side, so the picture may start from a
            // non-key frame.
            if (flags & SeekAnyFrame) {
                avformat_seek_file(ic, -1, INT64_MIN, ts, INT64_MAX, AVSEEK_FLAG_ANY);
            } else {
                seekToKeyframeBefore(ic, s.videoIndex, ts, readAhead);
            }
            // The flush sets the new serial first, so the packets read ahead by the keyframe
            // search enter under it and are not taken as stale.
            s.videoQueue.flush(serial);
            s.audioQueue.flush(serial);
            for (ff::PacketPtr& p : readAhead) {
                queuePacket(std::move(p));
            }
            // A seek after the end makes the demuxer read again.
            ended = false;
        }
        if (ended) {
            // The video queue holds the latest seek's serial. A stream is over when its decoder
            // has drained under that serial. With a device, audio also needs its ring played out,
            // so psEnd is not posted while sound is still due.
            const int current = s.videoQueue.serial();
            const bool videoOver = s.videoIndex < 0 || s.videoDone.load() == current;
            const bool audioOver = s.audioIndex < 0 || (s.audioDone.load() == current &&
                                                        (s.device == 0 || s.ring.empty()));
            if (videoOver && audioOver && endReported != current) {
                endReported = current;
                post(s.id, TPlayState::psEnd, current);
            }
            rest(s.control, s.wake, wakeUp);
            continue;
        }
        // Reading stops when the byte cap is passed or every present stream has enough queued. An
        // ended queue always has enough, so a file whose streams end at different times does not
        // keep the loop reading.
        const bool full = s.videoQueue.bytes() + s.audioQueue.bytes() > MaxQueueBytes ||
                          ((s.videoIndex < 0 || s.videoQueue.enough(videoBase)) &&
                           (s.audioIndex < 0 || s.audioQueue.enough(audioBase)));
        if (full) {
            rest(s.control, s.wake, wakeUp);
            continue;
        }
        const int ret = av_read_frame(ic, packet.get());
        if (ret < 0) {
            // On abort the loop exits without queuing end markers.
            if (s.abort) {
                break;
            }
            // The end of the file, or a read error: what was read is played to its end.
            if (s.videoIndex >= 0) {
                // The null packet makes the decoder drain its buffered frames and then mark its
                // stream done.
                s.videoQueue.putEnd();
            }
            if (s.audioIndex >= 0) {
                s.audioQueue.putEnd();
            }
            ended = true;
            continue;
        }
        queuePacket(std::move(packet));
        // queuePacket took ownership of the packet, so the next read needs a fresh one.
        packet = ff::makePacket();
    }
}

void PlayerEngine::videoMain(Session& s) {
    AVCodecContext* dec = s.video.get();
    const AVStream* st = s.videoStream();
    ff::FramePtr frame = ff::makeFrame();
    VideoWork work;
    work.pictureFilters = joinFilters({uprightFilters(st), toneMapFilters(st->codecpar)});
    int decoderSerial = 0;
    int64_t target = -1;
    // Starts one frame before zero, so a first frame without a timestamp falls back to pts 0.
    int64_t lastPts = -s.frameDuration;
    bool first = true;
    player::QueuedPacket qp;
    while (!s.abort && s.videoQueue.pop(qp)) {
        // A new serial means a seek. The decoder's state from the old position is discarded, this
        // serial's exact target is fetched, and the frame held for the old target is dropped.
        if (qp.serial != decoderSerial) {
            avcodec_flush_buffers(dec);
            decoderSerial = qp.serial;
            target = s.targetFor(decoderSerial);
            first = true;
            av_frame_unref(work.held.get());
        }
        // The end marker (a null packet) switches the decoder to draining. Only a real packet that
        // fails is skipped. After the marker, frames are received even if sending it failed.
        if (avcodec_send_packet(dec, qp.packet.get()) < 0 && qp.packet) {
            continue; // a damaged packet: its picture is lost, playback goes on
        }
        for (;;) {
            const int ret = avcodec_receive_frame(dec, frame.get());
            if (ret == AVERROR_EOF) {
                // An exact seek beyond the last frame shows the last frame.
                if (target >= 0 && work.held->data[0]) {
                    const int64_t pts = framePts(work.held.get(), st, s.startTime, lastPts);
                    presentFrame(s, work, work.held.get(), pts, decoderSerial, first);
                    av_frame_unref(work.held.get());
                    target = -1;
                }
                // The demuxer's end check and masterClock read this. The flush lets the decoder
                // take packets again after a later seek.
                s.videoDone = decoderSerial;
                avcodec_flush_buffers(dec);
                break;
            }
            // Any other error, such as needing more input, ends this packet's frames. Only while
            // draining does it also count as the end.
            if (ret < 0) {
                // A damaged stream can fail while draining: its end has come all the same.
                if (!qp.packet) {
                    s.videoDone = decoderSerial;
                    avcodec_flush_buffers(dec);
                }
                break;
            }
            // A newer Seek has bumped the serial while this frame was still coming out of the
            // decoder, so the frame is stale.
            if (decoderSerial != s.serial.load()) {
                av_frame_unref(frame.get());
                continue;
            }
            const int64_t pts = framePts(frame.get(), st, s.startTime, lastPts + s.frameDuration);
            lastPts = pts;
            if (target >= 0) {
                // A frame is kept only if it ends after the target. With 40 ms frames and a target
                // of 1000000, the frame at 950000 ends at 990000 and is held, while the one at
                // 990000 ends at 1030000 and is shown.
                if (pts + s.frameDuration <= target) {
                    av_frame_unref(work.held.get());
                    av_frame_move_ref(work.held.get(), frame.get());
                    continue;
                }
                target = -1;
                av_frame_unref(work.held.get());
            }
            presentFrame(s, work, frame.get(), pts, decoderSerial, first);
            // Only the first frame after an open or seek escapes the lateness drop, and only it is
            // shown at once while paused.
            first = false;
            av_frame_unref(frame.get());
        }
    }
}

// The frame as a viewer sees it (work.staged), or the frame itself when it needs nothing or
// the filters fail (the picture is then shown as stored).
AVFrame* PlayerEngine::asSeen(Session& s, VideoWork& work, AVFrame* frame) {
    if (work.pictureFilters.isEmpty()) {
        return frame;
    }
    PictureStage& stage = work.stage;
    VideoSourceParams& from = work.stageFor;
    // The filter graph is built again only when the decoded size or pixel format changes, such as
    // on a resolution switch mid-stream.
    if (frame->width != from.width || frame->height != from.height ||
        frame->format != from.format) {
        from.width = frame->width;
        from.height = frame->height;
        from.format = AVPixelFormat(frame->format);
        from.timeBase = s.videoStream()->time_base;
        from.sampleAspect = frame->sample_aspect_ratio;
        try {
            stage.init(from, work.pictureFilters);
        } catch (const std::exception& e) {
            log(QString::fromUtf8(e.what()));
            // Clearing the filter string turns filtering off for the rest of this VideoWork, so a
            // graph that fails to build is not retried on every frame.
            work.pictureFilters.clear();
            return frame;
        }
    }
    return stage.apply(frame, work.staged.get()) ? work.staged.get() : frame;
}

PlayerEngine::Pictures PlayerEngine::picturesOf(Session& s, VideoWork& work, const AVFrame* frame,
                                                int64_t pts) {
    Pictures pictures;
    QImage& hooked = pictures.hooked;
    // The handler runs under m_hookMutex, so calls made through here never overlap.
    if (m_hook.load()) {
        std::lock_guard lock(m_hookMutex);
        // The hook gets an RGB copy of the frame to draw on, and that drawn copy becomes the
        // hooked picture.
        if (m_onHook && work.rgb.toRgb(frame, hooked)) {
            THookEvent event{&hooked, pts};
            try {
                m_onHook(this, event);
            } catch (...) {
                // A handler that throws may have left the image half-drawn, so the frame is
                // converted again and used undrawn.
                work.rgb.toRgb(frame, hooked);
            }
        }
    }
    QImage& shown = pictures.shown;
    const QSize size = s.displaySize;
    if (s.sink && !size.isEmpty()) {
        // A hooked picture already at display size is shown as is. Otherwise the hooked picture,
        // or the frame when no hook ran, is scaled to the display size in RGB24.
        if (!hooked.isNull() && hooked.size() == size) {
            shown = hooked;
        } else {
            shown = QImage(size, QImage::Format_RGB888);
            SwsContext* ctx = nullptr;
            const uint8_t* src[4] = {};
            int srcStride[4] = {};
            if (hooked.isNull()) {
                // sws_getCachedContext keeps the old context when its parameters still match and
                // replaces it otherwise. release and reset keep ownership in work.display.
                work.display.reset(sws_getCachedContext(
                    work.display.release(), frame->width, frame->height,
                    AVPixelFormat(frame->format), size.width(), size.height(), AV_PIX_FMT_RGB24,
                    SWS_BILINEAR, nullptr, nullptr, nullptr));
                ctx = work.display.get();
                for (int i = 0; i < 4; ++i) {
                    src[i] = frame->data[i];
                    srcStride[i] = frame->linesize[i];
                }
            } else {
                work.rescale.reset(sws_getCachedContext(
                    work.rescale.release(), hooked.width(), hooked.height(), AV_PIX_FMT_RGB24,
                    size.width(), size.height(), AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr,
                    nullptr));
                ctx = work.rescale.get();
                src[0] = hooked.constBits();
                srcStride[0] = int(hooked.bytesPerLine());
            }
            uint8_t* dst[4] = {shown.bits(), nullptr, nullptr, nullptr};
            int dstStride[4] = {int(shown.bytesPerLine()), 0, 0, 0};
            // A missing scaler or a failed conversion leaves shown null, and presentFrame then
            // hands nothing to the sink.
            if (!ctx ||
                sws_scale(ctx, src, srcStride, 0, hooked.isNull() ? frame->height : hooked.height(),
                          dst, dstStride) <= 0) {
                shown = QImage();
            }
        }
    }
    return pictures;
}

void PlayerEngine::presentFrame(Session& s, VideoWork& work, AVFrame* frame, int64_t pts,
                                int serial, bool first) {
    // A frame far behind the clock is dropped (never the first after an open or a seek).
    if (!first && !s.paused) {
        // Drops a frame more than two frame durations late. With 40 ms frames, the frame at
        // 1000000 is dropped once the clock passes 1080000.
        const int64_t clock = masterClock(s, nowMicros());
        if (clock != NoTime && pts - clock < -2 * s.frameDuration) {
            return;
        }
    }
    // Filtering, the hook and scaling run before the wait, so their cost is spent ahead of the
    // frame's due time.
    frame = asSeen(s, work, frame);
    const Pictures pictures = picturesOf(s, work, frame, pts);
    // A seek or abort during the wait discards the frame, and shown state and position are left as
    // they were.
    if (!waitUntilDue(s, pts, serial, first)) {
        return;
    }
    if (!pictures.shown.isNull()) {
        s.sink->present(pictures.shown, pts);
    }
    {
        // CurrentFrame reads the frame as seen and the hooked picture under this lock. The
        // previous frame's reference is released first.
        std::lock_guard lock(s.shownMutex);
        av_frame_unref(s.shownFrame.get());
        av_frame_ref(s.shownFrame.get(), frame);
        s.shownHooked = pictures.hooked;
    }
    // Only the current serial updates the position, so a frame overtaken by a Seek after the wait
    // cannot overwrite the new position.
    if (serial == s.serial.load()) {
        s.shownPts = pts;
    }
}

bool PlayerEngine::waitUntilDue(Session& s, int64_t pts, int serial, bool first) {
    for (;;) {
        if (s.abort || serial != s.serial.load()) {
            return false;
        }
        // A paused thread sleeps on s.wake until Resume, a seek or abort. The loop then checks
        // everything again from the top.
        if (s.paused) {
            if (first) {
                return true; // a seek while paused shows the frame it reached
            }
            std::unique_lock lock(s.control);
            player::waitFor(s.wake, lock, Rest, [&] {
                return s.abort.load() || !s.paused.load() || serial != s.serial.load();
            });
            continue;
        }
        const int64_t now = nowMicros();
        const int64_t clock = masterClock(s, now);
        // There is no clock for this serial yet, so the frame starts the external clock at its own
        // pts and is shown now.
        if (clock == NoTime) {
            s.externalClock.set(pts, now, serial);
            return true;
        }
        // Keep the external clock with the audio, so it takes over where the sound ends.
        s.externalClock.set(clock, now, serial);
        const int64_t delay = pts - clock;
        if (delay <= 0) {
            return true;
        }
        // A jump of more than 2 s, or a first frame more than a frame ahead, is shown at once
        // instead of waited for. When the audio clock does not lead, the external clock jumps to
        // the frame so that later frames follow it.
        if (delay > DiscontinuityGap || (first && delay > s.frameDuration)) {
            if (s.device == 0 || s.audioClock.serial() != serial) {
                s.externalClock.set(pts, now, serial);
            }
            return true;
        }
        // Sleeps at most 10 ms and then recomputes, so a pause, seek or clock change cuts the wait
        // short.
        sleepMicros(delay);
    }
}

// Paces decoded audio when there is no device, on the external clock alone. The clock is only
// started, never corrected, and a paused seek gets no early release, unlike in waitUntilDue.
bool PlayerEngine::waitWithoutDevice(Session& s, int64_t pts, int serial) {
    for (;;) {
        if (s.abort || serial != s.serial.load()) {
            return false;
        }
        if (s.paused) {
            std::unique_lock lock(s.control);
            player::waitFor(s.wake, lock, Rest, [&] {
                return s.abort.load() || !s.paused.load() || serial != s.serial.load();
            });
            continue;
        }
        const int64_t now = nowMicros();
        const int64_t clock =
            s.externalClock.serial() == serial ? s.externalClock.get(now) : NoTime;
        if (clock == NoTime) {
            s.externalClock.set(pts, now, serial);
            return true;
        }
        // Late frames and frames more than 2 s ahead pass at once.
        if (pts - clock <= 0 || pts - clock > DiscontinuityGap) {
            return true;
        }
        sleepMicros(pts - clock);
    }
}

void PlayerEngine::audioMain(Session& s) {
    AVCodecContext* dec = s.audio.get();
    const AVStream* st = s.audioStream();
    ff::FramePtr frame = ff::makeFrame();
    ff::SwrPtr swr;
    AVChannelLayout outLayout{};
    // Without a device there are no output channels; frames are then only paced, never resampled.
    const int outChannels = s.device ? s.deviceFormat.channels : 0;
    if (s.device) {
        av_channel_layout_default(&outLayout, outChannels);
    }
    // Output is 16-bit, two bytes per channel: stereo gives 4 bytes per sample frame.
    const int outFrameBytes = 2 * outChannels;
    std::vector<uint8_t> buffer;
    int decoderSerial = 0;
    int64_t target = -1;
    // The prediction for a frame without a timestamp: the end of the previous frame.
    int64_t nextPts = 0;
    player::QueuedPacket qp;
    while (!s.abort && s.audioQueue.pop(qp)) {
        if (qp.serial != decoderSerial) {
            avcodec_flush_buffers(dec);
            decoderSerial = qp.serial;
            target = s.targetFor(decoderSerial);
        }
        if (avcodec_send_packet(dec, qp.packet.get()) < 0 && qp.packet) {
            continue;
        }
        for (;;) {
            const int ret = avcodec_receive_frame(dec, frame.get());
            if (ret == AVERROR_EOF) {
                s.audioDone = decoderSerial;
                avcodec_flush_buffers(dec);
                break;
            }
            if (ret < 0) {
                if (!qp.packet) {
                    s.audioDone = decoderSerial;
                    avcodec_flush_buffers(dec);
                }
                break;
            }
            // Frames of a superseded serial are dropped, and so are frames without a sample rate,
            // whose duration could not be computed below.
            if (decoderSerial != s.serial.load() || frame->sample_rate <= 0) {
                av_frame_unref(frame.get());
                continue;
            }
            int64_t pts = framePts(frame.get(), st, s.startTime, nextPts);
            // For example, 1024 samples at 48000 Hz last 21333 µs.
            const int64_t duration = av_rescale(frame->nb_samples, 1000000, frame->sample_rate);
            nextPts = pts + duration;
            int64_t skip = 0; // microseconds at the frame's start that lie before the target
            if (target >= 0) {
                // Whole frames before the exact target are dropped, and the frame that crosses it
                // is cut. With pts 990000 and target 1000000, skip is 10000 µs.
                if (pts + duration <= target) {
                    av_frame_unref(frame.get());
                    continue;
                }
                skip = std::max<int64_t>(0, target - pts);
                target = -1;
            }
            if (!s.device) {
                // audioPlayedPts records how far the paced sound has come, but only when the wait
                // was not ended by a seek or abort.
                if (waitWithoutDevice(s, pts + skip, decoderSerial)) {
                    s.audioPlayedPts = pts + skip;
                }
                av_frame_unref(frame.get());
                continue;
            }
            // The resampler is built from the first playable frame's layout, format and rate,
            // converting to S16 at the device's rate and channels. If building fails, the frame is
            // dropped and the next frame tries again.
            if (!swr) {
                SwrContext* raw = nullptr;
                if (swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, s.deviceFormat.freq,
                                        &frame->ch_layout, AVSampleFormat(frame->format),
                                        frame->sample_rate, 0, nullptr) < 0 ||
                    swr_init(raw) < 0) {
                    swr_free(&raw);
                    av_frame_unref(frame.get());
                    continue;
                }
                swr.reset(raw);
            }
            // The resampler's estimate of output samples for this input, plus 32 samples of
            // headroom.
            const int capacity = swr_get_out_samples(swr.get(), frame->nb_samples) + 32;
            buffer.resize(size_t(capacity) * size_t(outFrameBytes));
            uint8_t* out = buffer.data();
            const int got =
                swr_convert(swr.get(), &out, capacity,
                            const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame.get());
            if (got <= 0) {
                continue;
            }
            const int bytes = got * outFrameBytes;
            // skip is converted to bytes at the device rate: 10000 µs at 48000 Hz is 480 sample
            // frames, 1920 bytes in stereo.
            int offset = int(av_rescale(skip, s.deviceFormat.freq, 1000000)) * outFrameBytes;
            const int skipped = offset;
            // Copies in chunks of at most 8192 bytes. A full ring is waited out in 5 ms steps, and
            // a seek or abort abandons the rest of the frame.
            while (offset < bytes) {
                if (s.abort || decoderSerial != s.serial.load()) {
                    break;
                }
                player::AudioRing::Chunk* chunk = s.ring.writable();
                if (!chunk) {
                    sleepMicros(5000);
                    continue;
                }
                const int n = std::min(bytes - offset, player::AudioRing::ChunkBytes);
                std::memcpy(chunk->data.data(), buffer.data() + offset, size_t(n));
                chunk->serial = decoderSerial;
                // Each chunk's pts is the cut start plus the time of the bytes before it. At
                // 192000 bytes per second, a chunk 8192 bytes past the skip starts 42666 µs later.
                chunk->pts = pts + skip +
                             int64_t(offset - skipped) * 1000000 / std::max(1, s.bytesPerSecond);
                chunk->size = n;
                chunk->read = 0;
                s.ring.publish();
                offset += n;
            }
        }
    }
    av_channel_layout_uninit(&outLayout);
}

bool PlayerEngine::openAudioDevice(Session& s) {
    SDL_AudioSpec want{};
    const AVCodecParameters* par = s.audioStream()->codecpar;
    want.freq = par->sample_rate > 0 ? par->sample_rate : 44100;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(std::clamp(par->ch_layout.nb_channels, 1, 2));
    // The device buffer is a power of two above about 1/30 s of samples, at least 512. At 48000
    // Hz: 48000/30 = 1600, av_log2 gives 10, and 2 << 10 = 2048.
    want.samples = Uint16(std::max(512, 2 << av_log2(unsigned(want.freq / 30))));
    want.callback = &PlayerEngine::audioCallback;
    // The callback receives the session itself, so the device must be closed before the session is
    // destroyed.
    want.userdata = &s;
    // Without SDL's audio subsystem, the error is the library load error, replaced by SDL's own
    // message when it has one.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        m_lastError =
            lastLoadError().isEmpty() ? QStringLiteral("no audio driver") : lastLoadError();
        if (const char* e = SDL_GetError(); e && *e) {
            m_lastError = QString::fromUtf8(e);
        }
        return false;
    }
    // The device may change the frequency and channel count but not the sample format, which the
    // check below enforces.
    s.device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &s.deviceFormat,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!s.device) {
        m_lastError = QString::fromUtf8(SDL_GetError());
        return false;
    }
    if (s.deviceFormat.format != AUDIO_S16SYS || s.deviceFormat.channels == 0 ||
        s.deviceFormat.freq <= 0) {
        SDL_CloseAudioDevice(s.device);
        s.device = 0;
        m_lastError = QStringLiteral("the audio device offers no 16-bit output");
        return false;
    }
    // For example, 48000 Hz stereo gives 192000 bytes per second.
    s.bytesPerSecond = s.deviceFormat.freq * s.deviceFormat.channels * 2;
    // Latency is taken as two device buffers: 2048 samples at 48000 Hz give 85333 µs.
    s.deviceLatency = int64_t(2) * s.deviceFormat.samples * 1000000 / s.deviceFormat.freq;
    return true;
}

// SDL's audio thread: copies from the ring, applies volume and mute, keeps the audio clock.
// No allocation, no Qt, no logging; the only lock is the clock's, held for a few instructions.
void PlayerEngine::audioCallback(void* userdata, uint8_t* stream, int len) {
    Session& s = *static_cast<Session*>(userdata);
    const int64_t now = nowMicros();
    // While paused, the device gets silence and the audio clock is left untouched.
    if (s.paused) {
        std::memset(stream, 0, size_t(len));
        return;
    }
    // The serial is read once per callback. Chunks of any other serial, decoded before a seek, are
    // released unplayed.
    const int serial = s.serial.load();
    const int volume = s.mute->load() ? 0 : s.volume->load();
    int64_t end = NoTime;
    while (len > 0) {
        player::AudioRing::Chunk* chunk = s.ring.readable();
        if (!chunk) {
            break;
        }
        if (chunk->serial != serial) {
            s.ring.release();
            continue;
        }
        const int n = std::min(len, chunk->size - chunk->read);
        copyScaled(stream, chunk->data.data() + chunk->read, n, volume);
        chunk->read += n;
        stream += n;
        len -= n;
        // end is the file time of the last byte copied: the chunk's pts plus the bytes read so far
        // at bytesPerSecond.
        end = chunk->pts + int64_t(chunk->read) * 1000000 / s.bytesPerSecond;
        if (chunk->read >= chunk->size) {
            s.ring.release();
        }
    }
    // An underrun, or a ring holding only stale chunks, fills the rest with silence.
    if (len > 0) {
        std::memset(stream, 0, size_t(len));
    }
    if (end != NoTime) {
        // The sound just copied reaches the speaker deviceLatency later, so the clock is set back
        // by that much: an end of 1000000 with 85333 µs of latency reads 914667 now.
        s.audioClock.set(end - s.deviceLatency, now, serial);
    }
}

} // namespace quarn
