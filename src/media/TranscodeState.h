// The state of one conversion task, shared by its stages, and the stages' functions.
// Internal to the TranscodeTask files; nothing outside them includes it.
//
// A task is a chain of stages, each in a file of its own:
//   TranscodeInput.cpp   demux + decode: opens the input, reads packets (the start's seek,
//                        damaged stretches, the end), decodes them, tells what was lost
//   TranscodeFrames.cpp  frames: conforms odd video frames, runs the frame hook, feeds and
//                        drains the video and audio filters
//   TranscodeOutput.cpp  encode + mux: hands filtered frames to the encoders (the video one on
//                        its EncoderThread), writes packets and subtitles, preview and progress
//   TranscodeSetup.cpp   the output's set-up: decoders, filter graphs, encoders, subtitle
//                        codecs, chapters, the header
//   TranscodeTask.cpp    the run: the order of the set-up, the stop, the final flush, the end
// Every stage runs on the task's thread, each calling the next one directly at its hand-over:
// decodePacket -> decoded (a decoded frame), drainGraph -> encodeFrame (a filtered frame),
// readLoop -> writeSubtitle (a subtitle packet). The state below is grouped by the stage that
// writes it; what the set-up fixes is only read afterwards. Read across stages: the decoder's
// frame rate (decoded), the filters' output time base (encodeFrame), and the stop.
#pragma once

#include "media/EncoderThread.h"
#include "media/FilterGraph.h"
#include "media/FrameConvert.h"
#include "media/SourceStamps.h"
#include "media/TranscodeTask.h"
#include "media/ffwrap.h"

#include <QImage>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

namespace quarn {

struct TranscodeTask::Impl {
    using Clock = std::chrono::steady_clock;

    // A converted stream: the picture or a sound track. Each member belongs to one stage.
    struct Stream {
        // Input stage: the source stream and its decoder.
        int inIndex = -1;
        AVStream* in = nullptr;
        ff::CodecContextPtr dec;
        // Output stage. Audio: the encoder, used on the task's thread. Video: null once the
        // encoder has gone to its own thread (worker), which owns it from then on.
        ff::CodecContextPtr enc;
        std::unique_ptr<EncoderThread> worker;
        AVRational encTimeBase{0, 1};
        AVStream* out = nullptr;
        // Frame stage.
        FilterGraph graph;
        int64_t nextInPts = AV_NOPTS_VALUE; // audio: next expected input pts (1/sample rate)
        // Output stage.
        int64_t nextOutPts = AV_NOPTS_VALUE; // audio: next pts in the encoder's time base
        // Frame stage.
        int64_t endPts = AV_NOPTS_VALUE; // end of the last frame fed to the filters
        // Output stage.
        int64_t packetsWritten = 0; // encoded packets that reached the output
        // Input stage.
        bool decodedAny = false; // the decoder has given a frame
        bool active() const { return inIndex >= 0; }
    };

    // Subtitle tracks: packets copied, or text decoded and encoded in the container's format.
    // Read by the input stage, written by the output stage.
    struct Subtitles {
        int inIndex = -1;
        AVStream* in = nullptr;
        AVStream* out = nullptr;
        const AVCodec* encoder = nullptr; // null = copied
        ff::CodecContextPtr dec, enc;
        std::vector<uint8_t> encoded; // the encoder's output, before it becomes a packet
    };

    // Damage met on the way. The task converts what can be read and decoded, as the ffmpeg
    // tool does, and tells what it lost instead of passing the output off as whole.
    struct Damage {
        QString readError;       // the first error the demuxer gave, empty when none
        int64_t readErrorAt = 0; // where it came, microseconds from the origin
        int64_t declared = 0;    // the length the source declares, when it was not reached
        int packets = 0;         // packets the decoder refused
        int64_t packetTime = 0;  // their length, microseconds
        int frames = 0;          // pictures and sound frames the decoder had to patch up
        int subtitleEvents = 0;  // subtitle events that could not be read or converted
    };

    // --- given at the start ---------------------------------------------------------------
    int index;
    TInputOptions input;
    const OutputPlan& plan;
    TaskCallbacks cb;

    // --- the files and the streams, set up before the first packet ------------------------
    // Declared before everything else, so the streams' codecs (and the video encoder thread)
    // are freed before the input and output files; keep this order.
    ff::InputFormatPtr ic;  // input stage
    ff::OutputFormatPtr oc; // output stage
    // The picture, the first sound track, and the further sound tracks (each converted as the
    // first one is); the first two decide the task's length and its end.
    Stream video, audio;
    std::deque<Stream> moreAudio;
    std::deque<Subtitles> subtitles;

    // Where the output's time 0 lies in the input, in microseconds; the duration limit, and
    // the length the progress counts to. Set with the input, read by every stage.
    int64_t origin = 0;
    int64_t limit = kUnsetTime;
    int64_t totalTime = 0;

    // --- input stage: demux + decode ------------------------------------------------------
    ff::PacketPtr packet = ff::makePacket();
    ff::FramePtr frame = ff::makeFrame(); // the decoder's output
    // Packets the start's seek read ahead, from the key frame before the start on; they are
    // converted before reading on.
    std::deque<ff::PacketPtr> readAhead;
    int64_t readUpTo = 0; // end of the furthest packet read, microseconds from the origin
    Damage damage;
    // A demuxer that fails this many times in a row without giving a packet has nothing more
    // to give: the reading ends there.
    static constexpr int kReadErrorsInARow = 32;
    // Jumps in the time stamps and packets beyond the declared length.
    SourceStamps stamps;

    // --- frame stage: conform, hook, filters ----------------------------------------------
    ff::FramePtr filtered = ff::makeFrame(); // the filters' output
    // What the video filters were set up for; frames that arrive otherwise (a stream that
    // changes size or format midway) are scaled to it, so the filters and the encoder keep
    // working on one format.
    VideoSourceParams videoSource;
    ff::SwsPtr conformScaler;
    ff::FramePtr conformed = ff::makeFrame();
    // The frame hook's picture and its conversions to and from it.
    RgbConverter hookConverter;
    QImage hookPicture;
    bool hookActive = false;
    int hookFrames = 0;

    // --- output stage: encode + mux, preview and progress ---------------------------------
    ff::PacketPtr outPacket = ff::makePacket();
    ff::PacketPtr subtitlePacket = ff::makePacket();
    int64_t currentTime = 0; // how far the output got, microseconds
    int64_t headerBytes = 0; // the output's size once its header was written
    int64_t packetBytes = 0; // the bytes of every packet handed to the muxer
    bool headerWritten = false;
    RgbConverter previewConverter;
    Clock::time_point lastProgress{};
    Clock::time_point lastPreview{};
    int outputFrames = 0;

    // --- the stop, asked by every stage ---------------------------------------------------
    // Set once a stop was asked for. From then on no more frames are taken from the filters
    // and the encoders are drained only for a short while (not at all when the output is
    // thrown away), so a stop ends the task within a fraction of a second even when one
    // packet would make thousands of frames.
    bool stopped = false;
    Clock::time_point stopSeen{};
    static constexpr std::chrono::milliseconds kStopFlushBudget{150};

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

    // True once a stop came and the caller throws the output away.
    bool dropsOutput() const { return stopped && !cb.finishStoppedOutput; }

    // A time stamp of stream s moved to the output's start, in the stream's time base.
    int64_t relative(const Stream& s, int64_t pts) const {
        return pts - av_rescale_q(origin, AV_TIME_BASE_Q, s.in->time_base);
    }

    // Throws FFmpegException for a negative FFmpeg return code.
    static void check(int ret, const QString& what);

    // --- the run (TranscodeTask.cpp) ------------------------------------------------------
    bool run();
    void flush(bool flushDecoders);
    void releaseCodecs();
    void logStopTime();
    void abandon();
    std::vector<Stream*> allStreams();

    // --- input stage (TranscodeInput.cpp) -------------------------------------------------
    void openInput();
    static int interruptOpening(void* opaque);
    void openDecoder(Stream& s);
    Stream* streamFor(int inIndex);
    Subtitles* subtitlesFor(int inIndex);
    int readPacket();
    bool readLoop();
    bool pastLimit(const Stream& s, const AVPacket* pkt) const;
    void noteRead(const Stream& s, const AVPacket* pkt);
    void decodePacket(Stream& s, const AVPacket* pkt);
    void noteDamagedPacket(const Stream& s, const AVPacket* pkt);
    void noteEnd();
    TaskLosses losses() const;

    // --- frame stage (TranscodeFrames.cpp) ------------------------------------------------
    void decoded(Stream& s, AVFrame* f);
    AVFrame* conform(AVFrame* f);
    bool reachesOutput(const Stream& s, const AVFrame* f) const;
    void runHook(AVFrame* f, int64_t relPts);
    void drainGraph(Stream& s);

    // --- output stage (TranscodeOutput.cpp) -----------------------------------------------
    void encodeFrame(Stream& s, AVFrame* f);
    void sendToEncoder(Stream& s, AVFrame* f);
    void sendToWorker(Stream& s, AVFrame* f);
    int writeReturned(Stream& s);
    void writePacket(Stream& s, AVPacket* pkt);
    bool stopCutsFlush();
    void writeSubtitle(Subtitles& t, const AVPacket* pkt);
    void loseSubtitleEvent(int64_t at, const QString& why);
    void checkContent() const;
    void maybePreview(const AVFrame* f);
    TProgressInfo progressInfo() const;
    void maybeProgress();

    // --- set-up of the output (TranscodeSetup.cpp) ----------------------------------------
    void openOutput();
    void checkPictureMemory() const;
    void setUpVideo();
    void setUpAudio(Stream& track);
    void setUpSubtitles();
    void copyChapters();
};

} // namespace quarn
