// Choices made for each output stream when a conversion starts: the filter chain text, frame
// rate, pixel and sample formats, channel layout, and opening the encoders. Internal to the
// conversion; runs on the worker thread.
#pragma once

#include "media/FilterGraph.h"
#include "media/OutputSetup.h"
#include "media/ffwrap.h"

#include <QString>

namespace quarn {

struct VideoEncoderSetup {
    QString chain; // buffer source -> this -> buffer sink, without a subtitle drawn in
    // The same with the subtitle drawn in (the chain itself when there is none). The subtitle
    // filter reads its whole track from the source when the graph is set up, so the graphs that
    // only find the sizes are built without it.
    QString drawnChain;
    AVRational frameRate{25, 1};
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    bool needsEvenSize = false; // the encoder refuses odd sizes with this pixel format
    // The colour the encoder declares: BT.709 when an HDR source was tone-mapped, the
    // source's own when its HDR is kept; unspecified otherwise.
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    bool keepsHdr = false; // the output carries the source's HDR (its mastering data too)
};

struct AudioEncoderSetup {
    QString chain;
    int sampleRate = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    QString layout; // e.g. "stereo"
};

// The picture path: [trim to the limit] -> [deinterlace] -> crop -> scale to `s` -> [a subtitle
// drawn in] -> display aspect -> `vf` -> constant frame rate -> the encoder's pixel format.
// `picture`: the frames as they reach the filters (after sourcePictureFilters). limit in
// microseconds or kUnsetTime. origin: the source time (microseconds) the frames' time 0 stands
// for, where a drawn subtitle takes its times from.
// frameHeight: the height of the frames that leave the filters, when known (a pad in `vf` can
// make it differ from `s`); the pixel format of some encoders (DV) depends on it. 0 = from `s`.
VideoEncoderSetup planVideo(const OutputPlan& plan, AVFormatContext* ic, AVStream* in,
                            const VideoSourceParams& picture, int64_t limit, int64_t origin,
                            int frameHeight = 0);
// Whether an output of `plan` in `pixelFormat` can carry HDR as it is: 10 bits or more in
// H.265 or AV1, in Matroska or MP4.
bool outputCarriesHdr(const OutputPlan& plan, AVPixelFormat pixelFormat);
// What makes the decoded frames (of `decoded` format and `height`) the picture a viewer sees,
// before the frame hook: turned upright, and an HDR picture tone-mapped to SDR when the output
// cannot carry it. For a PictureStage.
QString sourcePictureFilters(const OutputPlan& plan, const AVStream* in, AVPixelFormat decoded,
                             int height);
// The sound path: [trim to the limit] -> [loudness] -> volume -> resampling with gaps filled ->
// the encoder's sample format, rate and layout. `loudness`: the filters that bring the track to
// the plan's loudness (see Loudness.h), empty for none.
AudioEncoderSetup planAudio(const OutputPlan& plan, const AVCodecContext* dec, int64_t limit,
                            const QString& loudness = {});

// Whether the container keeps each packet's time stamp, so that a gap in them plays as a gap
// (Matroska, WebM, the MP4/MOV family); others (AVI, MPEG, audio files) play frame after
// frame at a constant rate.
bool keepsTimeStamps(const AVOutputFormat* format);

// Open the encoders; the video encoder takes size, aspect and format from the filter sink.
// Throw FFmpegException.
ff::CodecContextPtr openVideoEncoder(const OutputPlan& plan, const VideoEncoderSetup& setup,
                                     AVFilterContext* sink, const AVFormatContext* oc);
ff::CodecContextPtr openAudioEncoder(const OutputPlan& plan, const AudioEncoderSetup& setup,
                                     const AVFormatContext* oc);

// Adds the stream an encoder feeds to the output, with the source stream's language, title and
// flags (default, forced, ...).
AVStream* addOutputStream(AVFormatContext* oc, const AVCodecContext* enc, const AVStream* in);
// Adds a stream whose packets are copied as they are, with the same facts.
AVStream* copyOutputStream(AVFormatContext* oc, const AVStream* in);

} // namespace quarn
