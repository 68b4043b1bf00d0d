// The run of a conversion task: opens the input, sets up the output, starts the frame thread,
// reads the input to its end (the frames going through the stages on the frame thread),
// flushes the decoders, filters and encoders, and finishes the output; or, after a stop or a
// failure, ends it early. Owns the order of these steps, the frame thread's life, and what
// happens to the codecs after a stop (the reaper).
#include "media/TranscodeTask.h"

#include "media/CodecReaper.h"
#include "media/FFmpegException.h"
#include "media/TranscodeState.h"

#include <QFile>

#include <thread>

namespace quarn {

void TranscodeTask::Impl::check(int ret, const QString& what, TErrorKind kind) {
    if (ret < 0) {
        throw FFmpegException(what + QStringLiteral(": ") + ff::errorText(ret), kind);
    }
}

void TranscodeTask::Impl::checkOutput(int ret, const QString& what, TErrorKind otherwise) const {
    const int ioError = oc && oc->pb ? oc->pb->error : 0;
    check(ret, what, ioError < 0 ? outputFileErrorKind(ioError) : otherwise);
}

// Every converted stream: the picture, then the sound tracks.
auto TranscodeTask::Impl::allStreams() -> std::vector<Stream*> {
    std::vector<Stream*> all{&video, &audio};
    for (Stream& s : moreAudio) {
        all.push_back(&s);
    }
    return all;
}

bool TranscodeTask::Impl::run() {
    openInput();
    if (!stopRequested()) {
        measureLoudness();
    }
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
    bool finished = convert();
    if (dropsOutput()) {
        // Neither the encoders' remaining frames nor the trailer: the file is closed as it
        // stands, and its caller removes it.
        headerWritten = false;
        oc.reset();
        releaseCodecs();
        logStopTime();
        return false;
    }
    if (stopped && packetBytes == 0) {
        // Stopped before the first packet reached the output: a file of a header alone is not
        // one players read (a Matroska file without a cluster is refused as damaged), so, as
        // after a stop during the set-up, nothing is kept.
        headerWritten = false;
        const bool ownFile = !(oc->oformat->flags & AVFMT_NOFILE);
        oc.reset();
        if (ownFile) {
            QFile::remove(plan.fileName);
        }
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
    checkOutput(av_write_trailer(oc.get()),
                QStringLiteral("Cannot finish '%1'").arg(plan.fileName));
    if (finished && totalTime > 0) {
        currentTime = totalTime;
    }
    // The last figure is the file's own size: packets a muxer took but did not write (a
    // picture an audio file has no room for) are not counted.
    if (oc->pb) {
        avio_flush(oc->pb);
        const int64_t size = avio_size(oc->pb);
        if (size >= 0) {
            fileBytes = size;
        }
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

// The stages at work: the input stage on this thread, the frame and output stages on the
// frame thread. Returns true when the input was read to its end and everything went through
// the encoders, false when stopped; throws the first failure of either thread, once both
// have ended.
bool TranscodeTask::Impl::convert() {
    std::thread frames([this] { frameThread(); });
    bool finished = false;
    try {
        finished = readLoop();
        if (finished) {
            flushDecoders();
        }
    } catch (...) {
        handovers.abort();
        frames.join();
        throw;
    }
    handovers.putLast(Handover{}); // the end: the frame thread flushes and leaves
    frames.join();
    if (frameThreadError) {
        std::rethrow_exception(frameThreadError);
    }
    return finished;
}

// After a stop: the codecs and the video encoder thread go to the reaper (or are freed here
// without one), so neither the encoder call in progress nor the codecs' closing holds up
// the task's end.
void TranscodeTask::Impl::releaseCodecs() {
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

void TranscodeTask::Impl::logStopTime() {
    log(QStringLiteral("Task %1 stopped %2 ms after it saw the request")
            .arg(index)
            .arg(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopSeen)
                     .count()));
}

// After a failure: close what was written so the file is at least well-formed as far as
// it goes; errors here are secondary and ignored.
void TranscodeTask::Impl::abandon() {
    if (oc && headerWritten) {
        av_write_trailer(oc.get());
    }
    oc.reset();
}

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
