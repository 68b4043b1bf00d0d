// The set-up of a conversion task's output, between opening the input and the first packet:
// checks that the pictures fit in memory, opens the decoders, sets up the filter graphs and
// the encoders for the picture and the sound tracks, the subtitle codecs, the chapters and the
// file's title, and writes the header. A stop is seen between the steps. Fills in the streams'
// decoders, graphs, encoders and output streams, the frame stage's videoSource and the output
// file (oc).
#include "media/TranscodeState.h"

#include "media/FFmpegException.h"
#include "media/Loudness.h"
#include "media/MediaInput.h"
#include "media/PictureMemory.h"
#include "media/StreamSetup.h"

extern "C" {
#include <libavfilter/buffersink.h>
}

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <thread>

namespace quarn {

void TranscodeTask::Impl::openOutput() {
    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, plan.format, nullptr,
                                         plan.fileName.toUtf8().constData()),
          QStringLiteral("Cannot create the output '%1'").arg(plan.fileName));
    oc.reset(raw);
    keepsGaps = keepsTimeStamps(oc->oformat);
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
        const int opened = avio_open(&oc->pb, plan.fileName.toUtf8().constData(), AVIO_FLAG_WRITE);
        check(opened, QStringLiteral("Cannot open the output file '%1'").arg(plan.fileName),
              outputFileErrorKind(opened));
    }
    ff::Dictionary muxOpts = plan.muxOpts;
    // A header the muxer refuses means the streams do not make the file it writes.
    checkOutput(avformat_write_header(oc.get(), muxOpts.address()),
                QStringLiteral("Cannot write the header of '%1'").arg(plan.fileName),
                TErrorKind::OutputNotSetUp);
    headerWritten = true;
    headerBytes = oc->pb ? std::max<int64_t>(0, avio_tell(oc->pb)) : 0;
}

// Before the output is set up, when the sound is normalised: a measuring pass over the
// converted part of the sound tracks, and a second one over the gain and the limiter of the
// tracks whose peaks need it; each track keeps the filters that bring it to the target. The
// pass asks for a stop as the conversion does (it is held there while the task is paused).
void TranscodeTask::Impl::measureLoudness() {
    std::vector<Stream*> tracks;
    for (Stream* s : allStreams()) {
        if (s != &video && s->active()) {
            tracks.push_back(s);
        }
    }
    if (plan.loudness == 0 || tracks.empty()) {
        return;
    }
    // Reading and decoding the sound alone goes much quicker than converting, above all when
    // there is a picture to encode.
    measureShare = video.active() ? 5 : 25;
    LoudnessRequest request;
    request.fileName = input.FileName;
    request.forcedFormat = input.ForcedFormat;
    request.origin = origin;
    request.limit = limit != kUnsetTime ? limit : -1;
    for (const Stream* s : tracks) {
        request.streams << s->inIndex;
    }
    Clock::time_point told{};
    const auto progress = [&](int64_t at) {
        const auto now = Clock::now();
        if (!cb.progress || now - told < std::chrono::milliseconds(cb.progressIntervalMs)) {
            return;
        }
        told = now;
        TProgressInfo info;
        info.TaskIndex = index;
        info.MeasuringLoudness = true;
        info.MeasureShare = measureShare;
        info.TotalTime = totalTime;
        info.CurrentTime = totalTime > 0 ? std::min(at, totalTime) : at;
        cb.progress(info);
    };
    const auto stop = [this] { return stopRequested(); };
    const QList<LoudnessFacts> measured = quarn::measureLoudness(request, stop, progress);
    if (measured.size() != qsizetype(tracks.size())) {
        return; // stopped
    }
    QList<LoudnessGain> gains;
    LoudnessRequest limited = request;
    limited.streams.clear();
    QList<qsizetype> second;
    for (qsizetype i = 0; i < measured.size(); ++i) {
        gains << loudnessGain(plan.loudness, measured[i]);
        log(QStringLiteral("Stream #%1: %2 LUFS, true peak %3 dBTP")
                .arg(request.streams[i])
                .arg(measured[i].integrated, 0, 'f', 1)
                .arg(measured[i].truePeak, 0, 'f', 1));
        if (gains[i].limited) {
            second << i;
            limited.streams << request.streams[i];
            limited.chains << loudnessFilters(gains[i],
                                              tracks[size_t(i)]->in->codecpar->sample_rate);
        }
    }
    if (!second.isEmpty()) {
        const QList<LoudnessFacts> after = quarn::measureLoudness(limited, stop, progress);
        if (after.size() != second.size()) {
            return; // stopped
        }
        for (qsizetype j = 0; j < second.size(); ++j) {
            gains[second[j]] = correctedGain(plan.loudness, gains[second[j]], after[j]);
        }
    }
    for (qsizetype i = 0; i < gains.size(); ++i) {
        Stream& s = *tracks[size_t(i)];
        s.loudness = loudnessFilters(gains[i], s.in->codecpar->sample_rate);
        log(QStringLiteral("Stream #%1 normalised with %2")
                .arg(s.inIndex)
                .arg(s.loudness.isEmpty() ? QStringLiteral("nothing (silence)") : s.loudness));
    }
}

// Before a frame is decoded: the pictures the source declares, as the decoder, the filters
// and the encoder hold them, must fit in the memory this process can take.
void TranscodeTask::Impl::checkPictureMemory() const {
    const AVCodecParameters* par = video.in->codecpar;
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    PictureLoad load;
    load.sourceWidth = par->width;
    load.sourceHeight = par->height;
    load.sourceBytesPerPixel = par->format >= 0 ? bytesPerPixel(par->format) : 1.5;
    load.outputWidth = plan.width > 0 ? plan.width : par->width - plan.cropLeft - plan.cropRight;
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

void TranscodeTask::Impl::setUpVideo() {
    if (video.copied) {
        video.out = copyOutputStream(oc.get(), video.in);
        video.encTimeBase = video.in->time_base;
        return;
    }
    checkPictureMemory();
    openDecoder(video);
    VideoSourceParams& decoded = decodedSource;
    decoded.width = video.dec->width;
    decoded.height = video.dec->height;
    decoded.format =
        video.dec->pix_fmt != AV_PIX_FMT_NONE ? video.dec->pix_fmt : AV_PIX_FMT_YUV420P;
    if (decoded.width <= 0 || decoded.height <= 0) {
        throw FFmpegException(
            QStringLiteral("%1: the video stream has no frame size").arg(input.FileName));
    }
    decoded.timeBase = video.in->time_base;
    decoded.sampleAspect = av_guess_sample_aspect_ratio(ic.get(), video.in, nullptr);
    decoded.frameRate = video.dec->framerate;
    pictureStage.init(decoded,
                      sourcePictureFilters(plan, video.in, decoded.format, decoded.height));
    videoSource = pictureStage.output();
    const VideoSourceParams& src = videoSource;
    VideoEncoderSetup setup = planVideo(plan, ic.get(), video.in, src, limit, origin);
    video.graph.initVideo(src, setup.chain);
    // The frames leave the filters at the height `vf` gives them (a letterbox pads the
    // scaled picture): a pixel format that depends on the height follows that one.
    const VideoEncoderSetup padded = planVideo(plan, ic.get(), video.in, src, limit, origin,
                                               av_buffersink_get_h(video.graph.sink()));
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
    if (setup.keepsHdr) {
        // The mastering display and the light levels go with the HDR picture they describe.
        for (const AVPacketSideDataType type :
             {AV_PKT_DATA_MASTERING_DISPLAY_METADATA, AV_PKT_DATA_CONTENT_LIGHT_LEVEL}) {
            size_t size = 0;
            const uint8_t* data = av_stream_get_side_data(video.in, type, &size);
            uint8_t* copy = data ? av_stream_new_side_data(video.out, type, size) : nullptr;
            if (copy) {
                std::memcpy(copy, data, size);
            }
        }
    }
    video.encTimeBase = video.enc->time_base;
    video.worker = std::make_unique<EncoderThread>(std::move(video.enc));
    hookActive = plan.hook && bool(cb.hook);
}

void TranscodeTask::Impl::setUpAudio(Stream& track) {
    if (track.copied) {
        track.out = copyOutputStream(oc.get(), track.in);
        track.encTimeBase = track.in->time_base;
        return;
    }
    openDecoder(track);
    AudioEncoderSetup setup = planAudio(plan, track.dec.get(), limit, track.loudness);
    AudioSourceParams src = decodedAudio(track.dec.get(), AVRational{1, track.dec->sample_rate});
    track.enc = openAudioEncoder(plan, setup, oc.get());
    track.graph.initAudio(src, setup.chain,
                          (track.enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
                              ? 0
                              : track.enc->frame_size);
    av_channel_layout_uninit(&src.layout);
    track.out = addOutputStream(oc.get(), track.enc.get(), track.in);
    track.encTimeBase = track.enc->time_base;
}

void TranscodeTask::Impl::setUpSubtitles() {
    for (Subtitles& t : subtitles) {
        if (t.encoder) {
            // A subtitle that cannot be decoded is left out; the conversion goes on.
            QString error;
            t.dec = ff::openDecoder(t.in, {}, &error);
            if (!t.dec) {
                log(QStringLiteral("Subtitle stream #%1 left out: %2").arg(t.inIndex).arg(error));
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
void TranscodeTask::Impl::copyChapters() {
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

} // namespace quarn
