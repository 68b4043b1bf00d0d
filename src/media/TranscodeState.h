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
// The stages run on two threads of the task, with the video encoder on a third:
//   the task's thread     the set-up, then the input stage, then the end (the trailer);
//   the frame thread      the frame and output stages (frameThread), from the first packet
//                         until the input's end has gone through the encoders;
//   the encoder thread    the video encoder (EncoderThread), fed by the output stage.
// The input stage hands decoded frames and subtitle packets, in the order it read them, to
// the frame thread through a bounded queue (handovers); the end of the input goes the same
// way. Within the frame thread each stage calls the next one directly: drainGraph ->
// encodeFrame (a filtered frame). The state below is grouped by the stage that writes it, and
// only that stage's thread touches it; what the set-up fixes is only read afterwards, and the
// end reads everything once the frame thread has been joined. Shared by both threads: the
// queue, and the stop and the log (under callbackLock).
#pragma once

#include "media/EncoderThread.h"
#include "media/FilterGraph.h"
#include "media/FrameConvert.h"
#include "media/SourcePicture.h"
#include "media/SourceStamps.h"
#include "media/StageQueue.h"
#include "media/TranscodeTask.h"
#include "media/ffwrap.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace quarn {

struct TranscodeTask::Impl {
    using Clock = std::chrono::steady_clock;

    // A converted stream: the picture or a sound track. Each member belongs to one stage.
    struct Stream {
        // Input stage: the source stream and its decoder (none when the stream is copied).
        int inIndex = -1;
        bool copied = false; // kept as it is: packets go to the output undecoded
        AVStream* in = nullptr;
        ff::CodecContextPtr dec;
        // Output stage. Audio: the encoder, used on the frame thread. Video: null once the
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
        // Set-up: the filters that bring the track to the plan's loudness, from the measuring
        // pass; empty for none.
        QString loudness;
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
    // The share of the task's progress its measuring pass stands for; 0 without one.
    int measureShare = 0;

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

    // --- the hand-over from the input stage to the frame thread ---------------------------
    // A decoded frame of a stream, a packet of a copied stream, a subtitle packet, or the
    // input's end, in reading order.
    struct Handover {
        enum class Kind { Frame, Copied, Subtitle, End };
        Kind kind = Kind::End;
        Stream* stream = nullptr;       // Frame, Copied
        ff::FramePtr frame;             // Frame
        int64_t duration = 0;           // Frame: its length in the stream's time base, 0 = unknown
        Subtitles* subtitles = nullptr; // Subtitle
        ff::PacketPtr packet;           // Copied, Subtitle
    };
    // The decoder's own frame threads already smooth its bursts: 16 items and 16 MB were no
    // faster than 4 and 8 MB (two 1080p pictures), and held 9 MB more of a 1080p job's memory.
    static constexpr size_t kHandoverItems = 4;
    static constexpr int64_t kHandoverBytes = 8 << 20;
    static constexpr std::chrono::milliseconds kHandoverWait{10}; // between looks for a stop
    StageQueue<Handover> handovers{kHandoverItems, kHandoverBytes};
    bool frameThreadGone = false;        // input stage: the frame thread ended early (failed)
    std::exception_ptr frameThreadError; // written by the frame thread, read once it is joined

    // --- frame stage: conform, hook, filters ----------------------------------------------
    ff::FramePtr filtered = ff::makeFrame(); // the filters' output
    // What the decoder was opened with; frames that arrive otherwise (a stream that changes
    // size or format midway) are scaled to it, so the filters and the encoder keep working on
    // one format.
    VideoSourceParams decodedSource;
    ff::SwsPtr conformScaler;
    ff::FramePtr conformed = ff::makeFrame();
    // The picture as a viewer sees it (turned upright, tone-mapped) before the hook and the
    // filters see it; videoSource is what the filters were set up for (the stage's frames).
    PictureStage pictureStage;
    ff::FramePtr staged = ff::makeFrame();
    VideoSourceParams videoSource;
    // The frame hook's picture and its conversions to and from it.
    RgbConverter hookConverter;
    QImage hookPicture;
    bool hookActive = false;
    int hookFrames = 0;

    // --- output stage: encode + mux, preview and progress ---------------------------------
    // The container keeps each packet's time (Matroska, MP4 …): a gap in the source's time
    // stamps, closed for the filters, is opened again as the packets are written. Otherwise
    // (AVI, MPEG, audio files) it stays closed and the task tells so. Fixed by the set-up.
    bool keepsGaps = false;
    ff::PacketPtr outPacket = ff::makePacket();
    ff::PacketPtr subtitlePacket = ff::makePacket();
    int64_t currentTime = 0; // how far the output got, microseconds
    int64_t headerBytes = 0; // the output's size once its header was written
    int64_t packetBytes = 0; // the bytes of every packet handed to the muxer
    int64_t fileBytes = -1;  // the output file's size once its trailer is written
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
    // shouldStop and log are called under callbackLock, so they never run at once though
    // both threads ask them; stopSeen is written once, before stopped is set.
    std::atomic<bool> stopped{false};
    Clock::time_point stopSeen{};
    std::mutex callbackLock;
    static constexpr std::chrono::milliseconds kStopFlushBudget{150};

    Impl(int i, const TInputOptions& in, const OutputPlan& p, TaskCallbacks c)
        : index(i), input(in), plan(p), cb(std::move(c)) {}

    void log(const QString& text) {
        if (cb.log) {
            std::lock_guard lock(callbackLock);
            cb.log(text);
        }
    }

    // Asks the encoder (which holds the asking thread here while paused) whether to stop.
    // Either thread may ask; once one has seen the stop, the other sees it without asking.
    bool stopRequested() {
        if (stopped.load(std::memory_order_acquire)) {
            return true;
        }
        if (!cb.shouldStop) {
            return false;
        }
        std::lock_guard lock(callbackLock);
        if (!stopped.load(std::memory_order_relaxed) && cb.shouldStop()) {
            stopSeen = Clock::now();
            stopped.store(true, std::memory_order_release);
        }
        return stopped.load(std::memory_order_relaxed);
    }

    // True once a stop came and the caller throws the output away.
    bool dropsOutput() const { return stopped && !cb.finishStoppedOutput; }

    // A time stamp of stream s moved to the output's start, in the stream's time base.
    int64_t relative(const Stream& s, int64_t pts) const {
        return pts - av_rescale_q(origin, AV_TIME_BASE_Q, s.in->time_base);
    }

    // Throws FFmpegException of that kind for a negative FFmpeg return code.
    static void check(int ret, const QString& what, TErrorKind kind = TErrorKind::Other);
    // The same for a call that writes the output file through its I/O context: the kind is
    // that of the file's own I/O error when it has one (a full disk, a file that cannot be
    // written), else `otherwise`, which is what the muxer itself refused. The return code
    // alone does not tell: muxers return -1 (EPERM) for their own refusals.
    void checkOutput(int ret, const QString& what, TErrorKind otherwise = TErrorKind::Other) const;

    // --- the run (TranscodeTask.cpp) ------------------------------------------------------
    bool run();
    bool convert();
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
    bool handOver(Handover& h, int64_t bytes);
    void handOverPacket(Handover& h, const AVPacket* pkt);
    void handOverSubtitle(Subtitles& t, const AVPacket* pkt);
    bool handOverCopied(Stream& s, const AVPacket* pkt);
    void startAtKeyframe(int64_t fileStart);
    void flushDecoders();
    void noteDamagedPacket(const Stream& s, const AVPacket* pkt);
    void noteEnd();
    TaskLosses losses() const;

    // --- frame stage (TranscodeFrames.cpp) ------------------------------------------------
    void frameThread();
    void finishStreams();
    void decoded(Stream& s, AVFrame* f, int64_t duration);
    AVFrame* conform(AVFrame* f);
    void fillSilence(Stream& s, const AVFrame* like, int64_t until);
    bool reachesOutput(const Stream& s, const AVFrame* f) const;
    void runHook(AVFrame* f, int64_t relPts);
    void drainGraph(Stream& s);

    // --- output stage (TranscodeOutput.cpp) -----------------------------------------------
    void encodeFrame(Stream& s, AVFrame* f);
    void sendToEncoder(Stream& s, AVFrame* f);
    void sendToWorker(Stream& s, AVFrame* f);
    int writeReturned(Stream& s);
    void writePacket(Stream& s, AVPacket* pkt);
    void reopenGaps(AVPacket* pkt, AVRational tb) const;
    int64_t sourceTime(int64_t outputTime) const;
    bool stopCutsFlush();
    void writeSubtitle(Subtitles& t, const AVPacket* pkt);
    void writeCopied(Stream& s, AVPacket* pkt);
    void loseSubtitleEvent(int64_t at, const QString& why);
    void checkContent() const;
    void maybePreview(const AVFrame* f);
    TProgressInfo progressInfo() const;
    void maybeProgress();

    // --- set-up of the output (TranscodeSetup.cpp) ----------------------------------------
    void openOutput();
    void measureLoudness();
    void checkPictureMemory() const;
    void setUpVideo();
    void setUpAudio(Stream& track);
    void setUpSubtitles();
    void copyChapters();
};

} // namespace quarn
