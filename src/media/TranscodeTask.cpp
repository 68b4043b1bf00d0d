#include "media/TranscodeTask.h"

#include "media/CodecReaper.h"
#include "media/EncoderThread.h"
#include "media/FFmpegException.h"
#include "media/FilterGraph.h"
#include "media/FrameConvert.h"
#include "media/KeyframeSeek.h"
#include "media/MediaInput.h"
#include "media/PictureMemory.h"
#include "media/SourceStamps.h"
#include "media/StreamSetup.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/pixdesc.h>
}

#include <QFileInfo>
#include <QStringList>

#include <chrono>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace quarn {

namespace {

using Clock = std::chrono::steady_clock;

void check(int ret, const QString& what) {
    if (ret < 0) {
        throw FFmpegException(what + QStringLiteral(": ") + ff::errorText(ret));
    }
}

} // namespace

struct TranscodeTask::Impl {
    struct Stream {
        int inIndex = -1;
        AVStream* in = nullptr;
        ff::CodecContextPtr dec;
        // Audio: the encoder, used on the task's thread. Video: null once the encoder has gone
        // to its own thread (worker), which owns it from then on.
        ff::CodecContextPtr enc;
        std::unique_ptr<EncoderThread> worker;
        AVRational encTimeBase{0, 1};
        AVStream* out = nullptr;
        FilterGraph graph;
        int64_t nextInPts = AV_NOPTS_VALUE;  // audio: next expected input pts (1/sample rate)
        int64_t nextOutPts = AV_NOPTS_VALUE; // audio: next pts in the encoder's time base
        int64_t endPts = AV_NOPTS_VALUE;     // end of the last frame fed to the filters
        int64_t packetsWritten = 0;          // encoded packets that reached the output
        bool decodedAny = false;             // the decoder has given a frame
        bool active() const { return inIndex >= 0; }
    };

    int index;
    TInputOptions input;
    const OutputPlan& plan;
    TaskCallbacks cb;

    ff::InputFormatPtr ic;
    ff::OutputFormatPtr oc;
    // The picture, the first sound track, and the further sound tracks (each converted as the
    // first one is); the first two decide the task's length and its end.
    Stream video, audio;
    std::deque<Stream> moreAudio;
    // Subtitle tracks: packets copied, or text decoded and encoded in the container's format.
    struct Subtitles {
        int inIndex = -1;
        AVStream* in = nullptr;
        AVStream* out = nullptr;
        const AVCodec* encoder = nullptr; // null = copied
        ff::CodecContextPtr dec, enc;
        std::vector<uint8_t> encoded; // the encoder's output, before it becomes a packet
    };
    std::deque<Subtitles> subtitles;
    ff::PacketPtr subtitlePacket = ff::makePacket();
    ff::FramePtr frame = ff::makeFrame();
    ff::FramePtr filtered = ff::makeFrame();
    ff::PacketPtr packet = ff::makePacket();
    ff::PacketPtr outPacket = ff::makePacket();
    // Packets the start's seek read ahead, from the key frame before the start on; they are
    // converted before reading on.
    std::deque<ff::PacketPtr> readAhead;

    // Where the output's time 0 lies in the input, in microseconds.
    int64_t origin = 0;
    int64_t limit = kUnsetTime;
    int64_t totalTime = 0;
    int64_t currentTime = 0;
    int64_t headerBytes = 0; // the output's size once its header was written
    int64_t packetBytes = 0; // the bytes of every packet handed to the muxer
    int64_t readUpTo = 0;    // end of the furthest packet read, microseconds from the origin
    bool headerWritten = false;

    // Damage met on the way. The task converts what can be read and decoded, as the ffmpeg
    // tool does, and tells what it lost instead of passing the output off as whole.
    struct Damage {
        QString readError;       // the first error the demuxer gave, empty when none
        int64_t readErrorAt = 0; // where it came, microseconds from the origin
        int64_t declared = 0;    // the length the source declares, when it was not reached
        int packets = 0;         // packets the decoder refused
        int64_t packetTime = 0;  // their length, microseconds
        int frames = 0;          // pictures and sound frames the decoder had to patch up
    } damage;
    // A demuxer that fails this many times in a row without giving a packet has nothing more
    // to give: the reading ends there.
    static constexpr int kReadErrorsInARow = 32;

    // Jumps in the time stamps and packets beyond the declared length.
    SourceStamps stamps;

    // Set once a stop was asked for. From then on no more frames are taken from the filters
    // and the encoders are drained only for a short while (not at all when the output is
    // thrown away), so a stop ends the task within a fraction of a second even when one
    // packet would make thousands of frames.
    bool stopped = false;
    Clock::time_point stopSeen{};
    static constexpr std::chrono::milliseconds kStopFlushBudget{150};

    // What the video filters were set up for; frames that arrive otherwise (a stream that
    // changes size or format midway) are scaled to it, so the filters and the encoder keep
    // working on one format.
    VideoSourceParams videoSource;
    ff::SwsPtr conformScaler;
    ff::FramePtr conformed = ff::makeFrame();

    // Frame hook state.
    RgbConverter hookConverter;
    QImage hookPicture;
    bool hookActive = false;
    int hookFrames = 0;

    // Preview and progress timing.
    RgbConverter previewConverter;
    Clock::time_point lastProgress{};
    Clock::time_point lastPreview{};
    int outputFrames = 0;

    Impl(int i, const TInputOptions& in, const OutputPlan& p, TaskCallbacks c)
        : index(i), input(in), plan(p), cb(std::move(c)) {}

    void log(const QString& text) {
        if (cb.log) {
            cb.log(text);
        }
    }

    // Asks the encoder (which holds the task here while paused) whether to stop.
    bool stopRequested() {
        if (!stopped && cb.shouldStop && cb.shouldStop()) {
            stopped = true;
            stopSeen = Clock::now();
        }
        return stopped;
    }

    // FFmpeg's reads ask this while the input opens: a stop ends a slow opening at once.
    static int interruptOpening(void* opaque) {
        return static_cast<Impl*>(opaque)->stopRequested() ? 1 : 0;
    }

    void openInput() {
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
            throw FFmpegException(QStringLiteral("%1: no stream to convert").arg(input.FileName));
        }
        for (int wanted : plan.moreAudioStreams) {
            pick(moreAudio.emplace_back(), wanted, AVMEDIA_TYPE_AUDIO);
            if (!moreAudio.back().active()) {
                moreAudio.pop_back();
            }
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
        const int64_t offset = input.StartOffset > 0 ? input.StartOffset : 0;
        origin = fileStart + offset;
        if (offset > 0 && !seekToKeyframeBefore(ic.get(), video.inIndex, origin, readAhead)) {
            log(QStringLiteral("%1: could not seek to %2 us").arg(input.FileName).arg(offset));
        }
        limit = input.DurationLimit > 0 ? input.DurationLimit : kUnsetTime;
        if (ic->duration > 0) {
            totalTime = std::max<int64_t>(0, ic->duration - offset);
        }
        if (limit != kUnsetTime && (totalTime == 0 || limit < totalTime)) {
            totalTime = limit;
        }
        stamps.setUp(ic.get(), origin, offset, [this](const QString& line) { log(line); });
    }

    void openDecoder(Stream& s) {
        ff::Dictionary options;
        options.set("threads", "auto");
        QString error;
        const bool video = s.in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        s.dec = ff::openDecoder(s.in, options, &error,
                                video ? av_guess_frame_rate(ic.get(), s.in, nullptr)
                                      : AVRational{0, 1});
        if (!s.dec) {
            throw FFmpegException(error);
        }
    }

    // Before a frame is decoded: the pictures the source declares, as the decoder, the filters
    // and the encoder hold them, must fit in the memory this process can take.
    void checkPictureMemory() const {
        const AVCodecParameters* par = video.in->codecpar;
        const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
        PictureLoad load;
        load.sourceWidth = par->width;
        load.sourceHeight = par->height;
        load.sourceBytesPerPixel = par->format >= 0 ? bytesPerPixel(par->format) : 1.5;
        load.outputWidth =
            plan.width > 0 ? plan.width : par->width - plan.cropLeft - plan.cropRight;
        load.outputHeight =
            plan.height > 0 ? plan.height : par->height - plan.cropTop - plan.cropBottom;
        load.outputBytesPerPixel =
            plan.pixelFormat != AV_PIX_FMT_NONE ? bytesPerPixel(plan.pixelFormat) : 1.5;
        load.decoderFrames = decoderHeldFrames(threads);
        load.encoderFrames = encoderHeldFrames(plan.videoCodec->name, threads);
        load.hook = plan.hook && bool(cb.hook);
        const QString problem = pictureMemoryProblem(load, availableMemory());
        if (!problem.isEmpty()) {
            throw FFmpegException(
                QStringLiteral("'%1': %2").arg(QFileInfo(input.FileName).fileName(), problem));
        }
    }

    void setUpVideo() {
        checkPictureMemory();
        openDecoder(video);
        VideoEncoderSetup setup =
            planVideo(plan, ic.get(), video.in, video.dec.get(), limit, origin);
        VideoSourceParams& src = videoSource;
        src.width = video.dec->width;
        src.height = video.dec->height;
        src.format =
            video.dec->pix_fmt != AV_PIX_FMT_NONE ? video.dec->pix_fmt : AV_PIX_FMT_YUV420P;
        if (src.width <= 0 || src.height <= 0) {
            throw FFmpegException(
                QStringLiteral("%1: the video stream has no frame size").arg(input.FileName));
        }
        src.timeBase = video.in->time_base;
        src.sampleAspect = av_guess_sample_aspect_ratio(ic.get(), video.in, nullptr);
        src.frameRate = video.dec->framerate;
        video.graph.initVideo(src, setup.chain);
        // The frames leave the filters at the height `vf` gives them (a letterbox pads the
        // scaled picture): a pixel format that depends on the height follows that one.
        const VideoEncoderSetup padded = planVideo(plan, ic.get(), video.in, video.dec.get(), limit,
                                                   origin, av_buffersink_get_h(video.graph.sink()));
        if (padded.pixelFormat != setup.pixelFormat) {
            setup = padded;
            video.graph.initVideo(src, setup.chain);
        }
        QString even;
        if (setup.needsEvenSize && (av_buffersink_get_w(video.graph.sink()) % 2 ||
                                    av_buffersink_get_h(video.graph.sink()) % 2)) {
            // The encoder takes only even sizes with this pixel format: round down by one.
            even = QStringLiteral(",scale=trunc(iw/2)*2:trunc(ih/2)*2");
            video.graph.initVideo(src, setup.chain + even);
        }
        if (setup.drawnChain != setup.chain) {
            // Set up once more with the subtitle drawn in; its track is read here (from the
            // source, without the task's stop check: a stop waits for this read).
            video.graph.initVideo(src, setup.drawnChain + even);
        }
        video.enc = openVideoEncoder(plan, setup, video.graph.sink(), oc.get());
        video.out = addOutputStream(oc.get(), video.enc.get(), video.in);
        video.encTimeBase = video.enc->time_base;
        video.worker = std::make_unique<EncoderThread>(std::move(video.enc));
        hookActive = plan.hook && bool(cb.hook);
    }

    // Every converted stream: the picture, then the sound tracks.
    std::vector<Stream*> allStreams() {
        std::vector<Stream*> all{&video, &audio};
        for (Stream& s : moreAudio) {
            all.push_back(&s);
        }
        return all;
    }

    // Asked for every packet read: no allocation here.
    Stream* streamFor(int inIndex) {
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

    Subtitles* subtitlesFor(int inIndex) {
        for (Subtitles& t : subtitles) {
            if (t.inIndex == inIndex) {
                return &t;
            }
        }
        return nullptr;
    }

    void setUpAudio(Stream& track) {
        openDecoder(track);
        AudioEncoderSetup setup = planAudio(plan, track.dec.get(), limit);
        AudioSourceParams src;
        src.sampleRate = track.dec->sample_rate;
        src.format = track.dec->sample_fmt;
        av_channel_layout_copy(&src.layout, &track.dec->ch_layout);
        if (src.layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int n = src.layout.nb_channels;
            av_channel_layout_uninit(&src.layout);
            av_channel_layout_default(&src.layout, n);
        }
        src.timeBase = AVRational{1, track.dec->sample_rate};
        track.enc = openAudioEncoder(plan, setup, oc.get());
        track.graph.initAudio(src, setup.chain,
                              (track.enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
                                  ? 0
                                  : track.enc->frame_size);
        av_channel_layout_uninit(&src.layout);
        track.out = addOutputStream(oc.get(), track.enc.get(), track.in);
        track.encTimeBase = track.enc->time_base;
    }

    void openOutput() {
        AVFormatContext* raw = nullptr;
        check(avformat_alloc_output_context2(&raw, plan.format, nullptr,
                                             plan.fileName.toUtf8().constData()),
              QStringLiteral("Cannot create the output '%1'").arg(plan.fileName));
        oc.reset(raw);
        // Opening an encoder can take a while: a stop is seen between the steps.
        if (video.active() && !stopRequested()) {
            setUpVideo();
        }
        if (audio.active() && !stopRequested()) {
            setUpAudio(audio);
        }
        for (Stream& s : moreAudio) {
            if (!stopRequested()) {
                setUpAudio(s);
            }
        }
        if (stopRequested()) {
            return;
        }
        setUpSubtitles();
        copyChapters();
        av_dict_copy(&oc->metadata, ic->metadata, 0);
        if (!(oc->oformat->flags & AVFMT_NOFILE)) {
            check(avio_open(&oc->pb, plan.fileName.toUtf8().constData(), AVIO_FLAG_WRITE),
                  QStringLiteral("Cannot open the output file '%1'").arg(plan.fileName));
        }
        ff::Dictionary muxOpts = plan.muxOpts;
        check(avformat_write_header(oc.get(), muxOpts.address()),
              QStringLiteral("Cannot write the header of '%1'").arg(plan.fileName));
        headerWritten = true;
        headerBytes = oc->pb ? std::max<int64_t>(0, avio_tell(oc->pb)) : 0;
    }

    void setUpSubtitles() {
        for (Subtitles& t : subtitles) {
            if (t.encoder) {
                // A subtitle that cannot be decoded is left out; the conversion goes on.
                QString error;
                t.dec = ff::openDecoder(t.in, {}, &error);
                if (!t.dec) {
                    log(QStringLiteral("Subtitle stream #%1 left out: %2")
                            .arg(t.inIndex)
                            .arg(error));
                    continue;
                }
                t.enc.reset(avcodec_alloc_context3(t.encoder));
                t.enc->time_base = AV_TIME_BASE_Q;
                if (t.dec->subtitle_header_size > 0) {
                    // The styles the text refers to (ASS): the encoder owns its copy.
                    t.enc->subtitle_header =
                        static_cast<uint8_t*>(av_mallocz(size_t(t.dec->subtitle_header_size) + 1));
                    if (t.enc->subtitle_header) {
                        std::memcpy(t.enc->subtitle_header, t.dec->subtitle_header,
                                    size_t(t.dec->subtitle_header_size));
                        t.enc->subtitle_header_size = t.dec->subtitle_header_size;
                    }
                }
                if (oc->oformat->flags & AVFMT_GLOBALHEADER) {
                    t.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
                }
                check(avcodec_open2(t.enc.get(), t.encoder, nullptr),
                      QStringLiteral("Cannot open the %1 encoder").arg(t.encoder->name));
                t.out = addOutputStream(oc.get(), t.enc.get(), t.in);
            } else {
                t.out = copyOutputStream(oc.get(), t.in);
            }
        }
    }

    // The source's chapters with their names, moved and cut to the converted range.
    void copyChapters() {
        if (!plan.chapters) {
            return;
        }
        for (unsigned i = 0; i < ic->nb_chapters; ++i) {
            const AVChapter* in = ic->chapters[i];
            const int64_t shift = av_rescale_q(origin, AV_TIME_BASE_Q, in->time_base);
            int64_t start = in->start - shift;
            int64_t end = in->end - shift;
            if (limit != kUnsetTime) {
                const int64_t last = av_rescale_q(limit, AV_TIME_BASE_Q, in->time_base);
                if (start >= last) {
                    continue;
                }
                end = std::min(end, last);
            }
            if (end <= 0) {
                continue;
            }
            auto* out = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
            auto** grown = static_cast<AVChapter**>(
                av_realloc_array(oc->chapters, oc->nb_chapters + 1, sizeof(AVChapter*)));
            if (!out || !grown) {
                av_free(out);
                throw FFmpegException(QStringLiteral("Out of memory copying the chapters"));
            }
            out->id = in->id;
            out->time_base = in->time_base;
            out->start = std::max<int64_t>(start, 0);
            out->end = end;
            av_dict_copy(&out->metadata, in->metadata, 0);
            oc->chapters = grown;
            oc->chapters[oc->nb_chapters++] = out;
        }
    }

    // A subtitle packet within the converted range goes to the output: copied with its time
    // moved to the output's start, or decoded and encoded in the container's text format.
    void writeSubtitle(Subtitles& t, const AVPacket* pkt) {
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
            if (avcodec_decode_subtitle2(t.dec.get(), &sub, &got, const_cast<AVPacket*>(pkt)) < 0 ||
                !got) {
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
            t.encoded.resize(1 << 16); // once: the encoder's output is copied into the packet
            const int size =
                avcodec_encode_subtitle(t.enc.get(), t.encoded.data(), int(t.encoded.size()), &sub);
            avsubtitle_free(&sub);
            if (size <= 0 || av_new_packet(out, size) < 0) {
                return;
            }
            std::memcpy(out->data, t.encoded.data(), size_t(size));
            out->pts = av_rescale_q(start, AV_TIME_BASE_Q, t.out->time_base);
            out->dts = out->pts;
            out->duration = av_rescale_q(shownMs, AVRational{1, 1000}, t.out->time_base);
        }
        out->stream_index = t.out->index;
        packetBytes += out->size;
        check(av_interleaved_write_frame(oc.get(), out),
              QStringLiteral("Error writing '%1'").arg(plan.fileName));
    }

    // --- the frame path -------------------------------------------------------------------

    int64_t relative(const Stream& s, int64_t pts) const {
        return pts - av_rescale_q(origin, AV_TIME_BASE_Q, s.in->time_base);
    }

    void runHook(AVFrame* f, int64_t relPts) {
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
        info.Timestamp = relPts == AV_NOPTS_VALUE
                             ? 0
                             : av_rescale_q(relPts, video.in->time_base, AV_TIME_BASE_Q);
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

    // Returns the frame to use: f itself, or f scaled to the filters' source format.
    AVFrame* conform(AVFrame* f) {
        if (f->width == videoSource.width && f->height == videoSource.height &&
            f->format == videoSource.format) {
            return f;
        }
        conformScaler.reset(sws_getCachedContext(conformScaler.release(), f->width, f->height,
                                                 AVPixelFormat(f->format), videoSource.width,
                                                 videoSource.height, videoSource.format,
                                                 SWS_BICUBIC, nullptr, nullptr, nullptr));
        av_frame_unref(conformed.get());
        conformed->format = videoSource.format;
        conformed->width = videoSource.width;
        conformed->height = videoSource.height;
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
    bool reachesOutput(const Stream& s, const AVFrame* f) const {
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

    void decoded(Stream& s, AVFrame* f) {
        int64_t pts = f->best_effort_timestamp;
        if (&s == &video) {
            f = conform(f);
            if (!f) {
                log(QStringLiteral("Cannot convert a frame of changed size or format"));
                return;
            }
            pts = pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : relative(s, pts);
            f->pts = pts;
            if (pts != AV_NOPTS_VALUE) {
                int64_t duration = f->pkt_duration;
                if (duration <= 0 && s.dec->framerate.num > 0) {
                    duration = av_rescale_q(1, av_inv_q(s.dec->framerate), s.in->time_base);
                }
                s.endPts = std::max(s.endPts == AV_NOPTS_VALUE ? pts : s.endPts,
                                    pts + std::max<int64_t>(duration, 0));
            }
            if (hookActive && reachesOutput(s, f)) {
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

    void drainGraph(Stream& s) {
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

    void encodeFrame(Stream& s, AVFrame* f) {
        const AVRational sinkTb = av_buffersink_get_time_base(s.graph.sink());
        if (f->pts != AV_NOPTS_VALUE) {
            f->pts = av_rescale_q(f->pts, sinkTb, s.encTimeBase);
        }
        if (&s != &video) {
            // Audio timestamps must not run backwards; the resampler fills real gaps.
            if (s.nextOutPts != AV_NOPTS_VALUE &&
                (f->pts == AV_NOPTS_VALUE || f->pts < s.nextOutPts)) {
                f->pts = s.nextOutPts;
            }
            s.nextOutPts = f->pts + f->nb_samples;
        } else {
            f->pict_type = AV_PICTURE_TYPE_NONE;
            ++outputFrames;
            maybePreview(f);
        }
        if (f->pts != AV_NOPTS_VALUE) {
            currentTime =
                std::max(currentTime, av_rescale_q(f->pts, s.encTimeBase, AV_TIME_BASE_Q));
        }
        sendToEncoder(s, f);
        maybeProgress();
    }

    void writePacket(Stream& s, AVPacket* pkt) {
        pkt->stream_index = s.out->index;
        av_packet_rescale_ts(pkt, s.encTimeBase, s.out->time_base);
        packetBytes += pkt->size;
        check(av_interleaved_write_frame(oc.get(), pkt),
              QStringLiteral("Error writing '%1'").arg(plan.fileName));
        ++s.packetsWritten;
    }

    // After a stop with the output kept, the encoders' remaining packets are written only
    // while a short budget allows; with the output thrown away, not at all.
    bool stopCutsFlush() {
        return stopRequested() && (dropsOutput() || Clock::now() - stopSeen > kStopFlushBudget);
    }

    // Writes the packets the video encoder thread has returned so far.
    int writeReturned(Stream& s) {
        int ret;
        while ((ret = s.worker->receive(outPacket.get())) == 0) {
            writePacket(s, outPacket.get());
        }
        if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
            check(ret, QStringLiteral("Error while encoding"));
        }
        return ret;
    }

    // Video: hands the frame (null = the flush) to the encoder thread, writing what it returns
    // meanwhile. The task thread waits only in short slices, so a stop is seen within one.
    // After the flush it waits for the last packet (unless a stop cuts that short).
    void sendToWorker(Stream& s, AVFrame* f) {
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

    void sendToEncoder(Stream& s, AVFrame* f) {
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

    // A finished task whose output lacks a stream it was to carry (no frame of it could be
    // decoded, or none lies in the converted range) fails instead of passing off a file no
    // player can use as a conversion.
    void checkContent() const {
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

    void maybePreview(const AVFrame* f) {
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
        info.Timestamp = av_rescale_q(f->pts, video.encTimeBase, AV_TIME_BASE_Q);
        if (!info.Bitmap.isNull()) {
            cb.preview(info);
        }
    }

    TProgressInfo progressInfo() const {
        TProgressInfo info;
        info.TaskIndex = index;
        info.CurrentTime = totalTime > 0 ? std::min(currentTime, totalTime) : currentTime;
        info.TotalTime = totalTime;
        // Muxers such as Matroska's hold a whole cluster (seconds of packets) before it reaches
        // the file, so the file's position alone lags behind; what was handed to the muxer
        // counts as written.
        const int64_t onDisk = oc && oc->pb ? std::max<int64_t>(0, avio_tell(oc->pb)) : 0;
        info.OutputSize = std::max(onDisk, headerBytes + packetBytes);
        return info;
    }

    void maybeProgress() {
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

    void noteDamagedPacket(const Stream& s, const AVPacket* pkt) {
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

    void decodePacket(Stream& s, const AVPacket* pkt) {
        int ret = avcodec_send_packet(s.dec.get(), pkt);
        if (ret < 0 && ret != AVERROR_EOF) {
            // A damaged packet: the decoder conceals what it can, as the ffmpeg tool does.
            log(QStringLiteral("Error decoding stream #%1: %2")
                    .arg(s.inIndex)
                    .arg(ff::errorText(ret)));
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
            decoded(s, frame.get());
        }
    }

    bool pastLimit(const Stream& s, const AVPacket* pkt) const {
        if (limit == kUnsetTime || pkt->pts == AV_NOPTS_VALUE) {
            return false;
        }
        // Read a second beyond the limit, so frames reordered by the decoder still arrive.
        const int64_t t = av_rescale_q(relative(s, pkt->pts), s.in->time_base, AV_TIME_BASE_Q);
        return t > limit + 1000000;
    }

    void noteRead(const Stream& s, const AVPacket* pkt) {
        const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        if (ts != AV_NOPTS_VALUE) {
            const int64_t end = relative(s, ts) + std::max<int64_t>(pkt->duration, 0);
            readUpTo = std::max(readUpTo, av_rescale_q(end, s.in->time_base, AV_TIME_BASE_Q));
        }
    }

    // A demuxer reports a file that was cut short as an ordinary end. When the container
    // itself states its length (not an estimate from the bit rate) and the data ran out well
    // before it, the source is truncated or damaged: what was read is kept, and the shortfall
    // is told as a loss.
    void noteEnd() {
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
                declared = std::max(declared, declaredEnd(st->in) - origin);
            }
        }
        // A short way to go is the encoder delay or padding of the last packet, not a loss.
        const int64_t missing = declared - readUpTo;
        if (declared > 0 && missing > 250000 && missing > declared / 100) {
            damage.declared = declared;
        }
    }

    // Where a stream says it ends, microseconds; -1 when it does not say. Matroska keeps a
    // track's length in its DURATION tag ("01:02:03.040000000").
    static int64_t declaredEnd(const AVStream* st) {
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
        return ok[0] && ok[1] && ok[2] && secs > 0 ? start + int64_t(secs * 1e6) : -1;
    }

    static QString seconds(int64_t micros) { return QString::number(double(micros) / 1e6, 'f', 1); }

    TaskLosses losses() const {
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

    int readPacket() {
        if (readAhead.empty()) {
            return av_read_frame(ic.get(), packet.get());
        }
        av_packet_move_ref(packet.get(), readAhead.front().get());
        readAhead.pop_front();
        return 0;
    }

    // Returns true when the input was read to its end, false when stopped.
    bool readLoop() {
        bool videoDone = !video.active(), audioDone = !audio.active();
        int errorsInARow = 0;
        for (;;) {
            if (stopRequested()) {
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
                log(QStringLiteral("Error reading '%1': %2")
                        .arg(input.FileName, ff::errorText(ret)));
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
                if (!pastLimit(*s, packet.get())) {
                    decodePacket(*s, packet.get());
                } else if (main) {
                    (s == &video ? videoDone : audioDone) = true;
                }
            } else if (Subtitles* t = subtitlesFor(packet->stream_index)) {
                writeSubtitle(*t, packet.get());
            }
            av_packet_unref(packet.get());
            if (videoDone && audioDone) {
                return true;
            }
        }
    }

    // True once a stop came and the caller throws the output away.
    bool dropsOutput() const { return stopped && !cb.finishStoppedOutput; }

    void flush(bool flushDecoders) {
        for (Stream* s : allStreams()) {
            if (!s->active() || !s->out || dropsOutput()) {
                continue;
            }
            if (flushDecoders) {
                decodePacket(*s, nullptr);
            }
            // Closing at the end of the last frame lets the frame-rate filter keep that frame.
            s->graph.close(s->endPts);
            drainGraph(*s);
            if (!dropsOutput()) {
                sendToEncoder(*s, nullptr);
            }
        }
    }

    // After a stop: the codecs and the video encoder thread go to the reaper (or are freed here
    // without one), so neither the encoder call in progress nor the codecs' closing holds up
    // the task's end.
    void releaseCodecs() {
        for (Stream* s : allStreams()) {
            if (cb.reaper) {
                cb.reaper->hand(std::move(s->worker));
            } else {
                s->worker.reset();
            }
            for (ff::CodecContextPtr* c : {&s->enc, &s->dec}) {
                if (cb.reaper) {
                    cb.reaper->hand(std::move(*c));
                } else {
                    c->reset();
                }
            }
        }
    }

    void logStopTime() {
        log(QStringLiteral("Task %1 stopped %2 ms after it saw the request")
                .arg(index)
                .arg(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopSeen)
                         .count()));
    }

    bool run() {
        openInput();
        if (!stopRequested()) {
            openOutput();
        }
        if (!headerWritten) {
            // Stopped during the set-up: nothing was written, nothing is kept.
            oc.reset();
            releaseCodecs();
            logStopTime();
            return false;
        }
        bool finished = readLoop();
        flush(finished);
        if (dropsOutput()) {
            // Neither the encoders' remaining frames nor the trailer: the file is closed as it
            // stands, and its caller removes it.
            headerWritten = false;
            oc.reset();
            releaseCodecs();
            logStopTime();
            return false;
        }
        // A stop that came during the final flush leaves the output short of its end.
        finished = finished && !stopped;
        if (finished) {
            checkContent();
        }
        // The muxer's state is freed by av_write_trailer even when it fails: never call it twice.
        headerWritten = false;
        check(av_write_trailer(oc.get()), QStringLiteral("Cannot finish '%1'").arg(plan.fileName));
        if (finished && totalTime > 0) {
            currentTime = totalTime;
        }
        if (cb.progress) {
            cb.progress(progressInfo());
        }
        oc.reset();
        if (stopped) {
            releaseCodecs();
            logStopTime();
        }
        return finished;
    }

    // After a failure: close what was written so the file is at least well-formed as far as
    // it goes; errors here are secondary and ignored.
    void abandon() {
        if (oc && headerWritten) {
            av_write_trailer(oc.get());
        }
        oc.reset();
    }
};

TranscodeTask::TranscodeTask(int taskIndex, const TInputOptions& input, const OutputPlan& plan,
                             TaskCallbacks callbacks)
    : m(std::make_unique<Impl>(taskIndex, input, plan, std::move(callbacks))) {}

TranscodeTask::~TranscodeTask() = default;

TaskLosses TranscodeTask::losses() const {
    return m->losses();
}

bool TranscodeTask::run() {
    try {
        return m->run();
    } catch (...) {
        m->abandon();
        throw;
    }
}

} // namespace quarn
