/*
 * Measures the EBU R128 loudness of chosen sound tracks and turns the figures into gain and
 * limiter filters. measureLoudness gives each requested track a decoder and a filter graph of
 * atrim, the caller's chain and ebur128, then reads the file once. Each decoded frame goes through
 * feed(), which stamps it relative to the origin, and drain(), which copies the figures ebur128
 * attaches into the track's facts. loudnessGain and correctedGain derive a gain from those facts,
 * and loudnessFilters writes it as a filter chain.
 */
#include "media/Loudness.h"

#include "media/FFmpegException.h"
#include "media/FilterGraph.h"
#include "media/KeyframeSeek.h"
#include "media/MediaInput.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <vector>

namespace quarn {

namespace {

// Two decimals and a dB suffix, the form volume= takes: -3.456 becomes "-3.46dB".
QString decibels(double db) {
    return QString::number(db, 'f', 2) + QStringLiteral("dB");
}

// One measured track: its decoder, and the filters from the decoded frames through the
// measurement to a sink that keeps the latest figures.
struct Track {
    int index = -1;
    AVStream* in = nullptr;
    ff::CodecContextPtr dec;
    FilterGraph graph;
    int64_t nextPts = AV_NOPTS_VALUE; // in the stream's time base, for frames without one
    int64_t originPts = 0;            // the origin in the stream's time base
    LoudnessFacts facts;
};

// The figures ebur128 attaches to the frames it lets through: loudness so far, and the
// highest true peak so far (linear).
void takeFigures(Track& t, const AVFrame* f) {
    // Every frame carries the figures so far, and each call overwrites them, so the last frame
    // pulled leaves the figures of the whole part.
    if (const AVDictionaryEntry* e = av_dict_get(f->metadata, "lavfi.r128.I", nullptr, 0)) {
        t.facts.integrated = std::atof(e->value);
    }
    if (const AVDictionaryEntry* e = av_dict_get(f->metadata, "lavfi.r128.true_peak", nullptr, 0)) {
        const double peak = std::atof(e->value);
        // Linear peak to dBTP: 0.5 gives about -6.02. A peak of zero or below has no logarithm and
        // is taken as -144.
        t.facts.truePeak = peak > 0 ? 20.0 * std::log10(peak) : -144.0;
    }
}

void drain(Track& t, AVFrame* out) {
    // Pulls until the graph gives nothing more, whether it needs input or fails, taking figures
    // from every frame.
    while (t.graph.pull(out) >= 0) {
        takeFigures(t, out);
        av_frame_unref(out);
    }
}

void feed(Track& t, AVFrame* f, AVFrame* out) {
    int64_t pts = f->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
        // A frame without a timestamp continues where the previous frame ended, or starts at the
        // origin when none came before.
        pts = t.nextPts != AV_NOPTS_VALUE ? t.nextPts : t.originPts;
    }
    // The frame's samples rescaled from 1/sample_rate to the stream's time base: 1024 samples at
    // 48000 Hz in a 1/48000 base add 1024.
    t.nextPts = pts + av_rescale_q(f->nb_samples, AVRational{1, f->sample_rate}, t.in->time_base);
    f->pts = pts - t.originPts; // the converted part starts at 0, where atrim starts
    // A frame the graph refuses is dropped without draining.
    if (t.graph.push(f) >= 0) {
        drain(t, out);
    }
}

} // namespace

LoudnessGain loudnessGain(int target, const LoudnessFacts& facts) {
    LoudnessGain g;
    // Silence returns the default gain, with none set and 0 dB, so loudnessFilters adds nothing.
    if (facts.integrated <= kSilenceLoudness) {
        return g;
    }
    g.none = false;
    // Target -23 with -30 measured gives +7 dB; with a true peak of -8, -8 + 7 = -1 is above the
    // -4 ceiling, so the gain is limited.
    g.gainDb = target - facts.integrated;
    g.limited = facts.truePeak + g.gainDb > kLoudnessCeiling;
    return g;
}

LoudnessGain correctedGain(int target, const LoudnessGain& first, const LoudnessFacts& limited) {
    LoudnessGain g = first;
    // Only a limited first gain is corrected, and only when the second pass measured above
    // silence. Target -23 with -24.5 measured adds 1.5 dB.
    if (!first.none && first.limited && limited.integrated > kSilenceLoudness) {
        g.gainDb += target - limited.integrated;
    }
    return g;
}

QString loudnessFilters(const LoudnessGain& gain, int sampleRate) {
    if (gain.none) {
        return {};
    }
    // The gain always comes first, so the limiter sees the raised samples.
    QStringList chain{QStringLiteral("volume=") + decibels(gain.gainDb)};
    if (gain.limited) {
        // alimiter looks at the samples alone; at four times the rate the peaks between them
        // are samples too. Its own level correction (level) would undo the gain: off.
        chain << QStringLiteral("aresample=%1").arg(4 * sampleRate)
              << QStringLiteral("alimiter=limit=%1:attack=5:release=50:level=false")
                     .arg(QString::number(std::pow(10.0, kLoudnessCeiling / 20.0), 'f', 4));
    }
    // A limited 7 dB gain at 48000 Hz gives
    // "volume=7.00dB,aresample=192000,alimiter=limit=0.6310:attack=5:release=50:level=false".
    return chain.join(QLatin1Char(','));
}

QList<LoudnessFacts> measureLoudness(const LoudnessRequest& request,
                                     const std::function<bool()>& stop,
                                     const std::function<void(int64_t)>& progress) {
    QString error;
    // When the file cannot be opened, the exception carries the message openInput wrote into
    // error.
    ff::InputFormatPtr ic = ff::openInput(request.fileName, request.forcedFormat, nullptr, &error);
    if (!ic) {
        throw FFmpegException(error);
    }
    // One Track per requested stream, in request order, which is also the order of the returned
    // list.
    std::vector<Track> tracks(size_t(request.streams.size()));
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        // Every stream is discarded first, and only the requested tracks are turned back on below,
        // so the demuxer skips the rest.
        ic->streams[i]->discard = AVDISCARD_ALL;
    }
    // atrim takes seconds: a limit of 90000000 us becomes end=90.000000. Because feed counts pts
    // from the origin, start=0 drops the samples decoded before the origin after the seek.
    const QString trim = request.limit > 0 ? QStringLiteral("atrim=start=0:end=%1")
                                                 .arg(QString::number(request.limit / 1e6, 'f', 6))
                                           : QStringLiteral("atrim=start=0");
    for (size_t i = 0; i < tracks.size(); ++i) {
        Track& t = tracks[i];
        t.index = request.streams[qsizetype(i)];
        // An index out of range, or a stream that is not audio, throws with the file and the
        // index.
        if (t.index < 0 || t.index >= int(ic->nb_streams) ||
            ic->streams[t.index]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
            throw FFmpegException(QStringLiteral("%1: stream %2 is no sound track")
                                      .arg(request.fileName)
                                      .arg(t.index));
        }
        t.in = ic->streams[t.index];
        t.in->discard = AVDISCARD_DEFAULT;
        t.dec = ff::openDecoder(t.in, {}, &error);
        if (!t.dec) {
            throw FFmpegException(error);
        }
        // The origin in microseconds converted to the stream's time base: 2000000 us in a 1/48000
        // base is 96000.
        t.originPts = av_rescale_q(request.origin, AV_TIME_BASE_Q, t.in->time_base);
        AudioSourceParams src = decodedAudio(t.dec.get(), t.in->time_base);
        QStringList chain{trim};
        if (const QString before = request.chains.value(qsizetype(i)); !before.isEmpty()) {
            chain << before;
        }
        chain << QStringLiteral("ebur128=peak=true:metadata=1");
        t.graph.initAudio(src, chain.join(QLatin1Char(',')), 0);
        av_channel_layout_uninit(&src.layout);
    }

    std::deque<ff::PacketPtr> readAhead;
    const int64_t fileStart = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    // Seeks only when the origin lies past the file's start. With no picture stream (-1), this is
    // FFmpeg's plain seek to the last key frame at or before the origin. A failed seek reads on
    // from where the demuxer stood.
    if (request.origin > fileStart) {
        seekToKeyframeBefore(ic.get(), -1, request.origin, readAhead);
    }
    ff::PacketPtr pkt = ff::makePacket();
    ff::FramePtr frame = ff::makeFrame();
    ff::FramePtr out = ff::makeFrame();
    // Feeds every frame the decoder has ready into the track, reusing the one frame and emptying
    // it after each.
    auto receive = [&](Track& t) {
        while (avcodec_receive_frame(t.dec.get(), frame.get()) >= 0) {
            feed(t, frame.get(), out.get());
            av_frame_unref(frame.get());
        }
    };
    while (true) {
        // Asked before each packet; a stop drops all figures and returns an empty list.
        if (stop && stop()) {
            return {};
        }
        if (!readAhead.empty()) {
            pkt = std::move(readAhead.front());
            readAhead.pop_front();
        } else if (av_read_frame(ic.get(), pkt.get()) < 0) {
            break;
        }
        for (Track& t : tracks) {
            if (pkt->stream_index != t.index) {
                continue;
            }
            const int64_t at = ff::streamTimeToMicros(pkt->pts, t.in->time_base) - request.origin;
            // A packet without pts is never taken as past the limit. It is still decoded, but it
            // reports no progress.
            if (request.limit > 0 && pkt->pts != AV_NOPTS_VALUE && at > request.limit) {
                // Past the converted part: this track has had all it measures.
                t.in->discard = AVDISCARD_ALL;
                break;
            }
            // A packet the decoder refuses is left out of the measurement, as the
            // conversion leaves it out of the output.
            if (avcodec_send_packet(t.dec.get(), pkt.get()) >= 0) {
                receive(t);
            }
            if (progress && pkt->pts != AV_NOPTS_VALUE) {
                // Packets before the origin, read from the seek's key frame, report progress 0.
                progress(std::max<int64_t>(0, at));
            }
        }
        av_packet_unref(pkt.get());
        // Ends the reading once every track is past the limit. Without a limit, discard is never
        // set, and reading runs to the end of the file.
        if (std::all_of(tracks.begin(), tracks.end(),
                        [](const Track& t) { return t.in->discard == AVDISCARD_ALL; })) {
            break;
        }
    }
    QList<LoudnessFacts> facts;
    for (Track& t : tracks) {
        // A null packet makes the decoder give up the frames it still holds, and a null push ends
        // the graph so that drain takes what it has left.
        avcodec_send_packet(t.dec.get(), nullptr);
        receive(t);
        t.graph.push(nullptr);
        drain(t, out.get());
        facts << t.facts;
    }
    // A track that decoded no frame keeps the defaults: -70 LUFS and -144 dBTP.
    return facts;
}

} // namespace quarn
