// One conversion, run start to end from the calling thread (the encoder's worker) as a
// pipeline: demux and decode on the calling thread; the frame hook, the filters, the audio
// encoders and the muxer on a frame thread of the task's own, fed through a bounded queue; the
// video encoder on a thread of its own (EncoderThread), so the task sees a stop even while
// x264 works on a frame. Internal to the media layer.
#pragma once

#include "media/MediaEvents.h"
#include "media/Options.h"
#include "media/OutputSetup.h"

#include <QString>
#include <functional>

namespace quarn {

class CodecReaper;

// How a running task talks back to its encoder. shouldStop and log come from either of the
// task's threads (the calling one and its frame thread), never two at once; hook, preview and
// progress from the frame thread (the last progress from the calling one, once it has ended).
struct TaskCallbacks {
    // Asked between packets and frames by every stage; blocks the asking stage while the
    // encoder is paused. True = stop now.
    std::function<bool()> shouldStop;
    std::function<void(const TProgressInfo&)> progress;
    int progressIntervalMs = 500;
    // Receives a copy of an output picture at most every previewIntervalMs; null = no preview.
    std::function<void(const TPreviewInfo&)> preview;
    int previewIntervalMs = 100;
    // The frame hook (used only when the plan's hook switch is on).
    std::function<void(THookInfo&)> hook;
    std::function<void(const QString&)> log;
    // What a stop does to the output. True: the output is finished as far as it was converted
    // (what the encoders still hold is written while a short budget allows, then the trailer).
    // False: the caller throws the output away, so nothing more is encoded or written; the
    // file is closed at once.
    bool finishStoppedOutput = true;
    // Where a stopped task leaves its codec contexts to be freed (their closing waits for the
    // frames the codecs' own threads still work on); null = freed by the task itself.
    CodecReaper* reaper = nullptr;
};

// What a finished task could not convert of its source; an empty reason when nothing was lost.
struct TaskLosses {
    QString reason;
    int64_t missingTime = 0; // microseconds; 0 when it cannot be told
    // What the output does differently from the source to be playable, though nothing of it
    // was lost ("a gap of 3598 s in the time stamps was closed"); empty when nothing.
    QString changes;
};

class TranscodeTask {
public:
    TranscodeTask(int taskIndex, const TInputOptions& input, const OutputPlan& plan,
                  TaskCallbacks callbacks);
    ~TranscodeTask();
    TranscodeTask(const TranscodeTask&) = delete;
    TranscodeTask& operator=(const TranscodeTask&) = delete;

    // True when the whole input was converted, false when stopped; either way the output is
    // closed, and complete as far as it goes unless the callbacks' finishStoppedOutput is off.
    // A stop during the set-up (opening the input, the encoders) ends it before anything is
    // written to the output; one that comes before the first packet reached the output
    // removes the file again, which would hold a header alone.
    // A damaged source (cut short, unreadable or undecodable stretches) is converted as far
    // as it can be read and decoded, and losses() tells what was lost; a source of which
    // nothing can be decoded fails.
    // Throws FFmpegException when the conversion fails.
    bool run();
    TaskLosses losses() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace quarn
