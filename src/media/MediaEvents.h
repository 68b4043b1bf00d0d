// The records the encoder's events carry. Plain values (the hook's picture excepted, which
// points at the worker's own buffer for the length of one call).
#pragma once

#include <QImage>
#include <QMetaType>
#include <QString>
#include <cerrno>
#include <cstdint>
#include <functional>

namespace quarn {

class TFFmpegVCL;

// What kind of failure ended a task, as far as the engine can tell it from the error code where
// the failure happened (not from its text). The windows choose their words from it.
enum class TErrorKind {
    None,  // the task did not fail
    Other, // a failure of none of the kinds below
    // The output file could not be written for want of room: a full disk, a used-up quota, a
    // file larger than the file system takes (ENOSPC, EDQUOT, EFBIG).
    DiskFull,
    // The output file could not be created or written where it was to go: no permission, a
    // read-only file system, a folder that is missing or is not a folder (EACCES, EPERM,
    // EROFS, ENOENT, ENOTDIR).
    NotWritable,
    // The output could not be set up with the streams the conversion gives it: the muxer
    // refused to write its header (a DV file without a picture), or there was no stream for
    // it at all.
    OutputNotSetUp,
    // An encoder refused to open with the chosen setting and opens with another value of it,
    // everything else kept: the sample rate (also when the channels must change as well), the
    // channels, the frame size.
    SampleRateRefused,
    ChannelsRefused,
    FrameSizeRefused,
};

// The kind of a failure to create, write, move or close the output file, from the system's
// error number: an errno value, or FFmpeg's AVERROR of one (its negation). Other for every
// other number, FFmpeg's own error codes among them. Any thread.
inline TErrorKind outputFileErrorKind(int error) {
    // AVERROR(e) is -e wherever errno values are positive, which FFmpeg requires.
    switch (error < 0 ? -static_cast<long long>(error) : static_cast<long long>(error)) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return TErrorKind::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
        return TErrorKind::NotWritable;
    default:
        return TErrorKind::Other;
    }
}

struct TProgressInfo {
    int TaskIndex = -1;
    int64_t OutputSize = 0;  // bytes written so far
    int64_t CurrentTime = 0; // microseconds converted so far
    int64_t TotalTime = 0;   // microseconds the task expects to convert (0 = unknown)
    // True while the task measures its source's loudness before converting it (the sound is
    // normalised); CurrentTime and TotalTime then count that pass over the source, and
    // OutputSize is 0.
    bool MeasuringLoudness = false;
    // The share of the task, in percent, that its measuring pass stands for (the pass reads
    // and decodes the sound alone, so it goes much quicker than the conversion); 0 when the
    // task makes no measuring pass.
    int MeasureShare = 0;
};

struct TTerminateInfo {
    int TaskIndex = -1; // -1: the whole batch has ended
    bool Finished = false;
    bool Failed = false;
    // The task was taken up by a worker; false for a task that a stop ended before its turn.
    bool Started = false;
    QString ErrorText;
    TErrorKind Kind = TErrorKind::None; // a failed task's kind of failure (Other at least)
    // A finished task whose source could not be read or decoded whole (cut short, damaged):
    // what was lost, in the user's words, and how much of the source that was (microseconds,
    // 0 when it cannot be told). Empty when the whole source was converted.
    QString LossText;
    int64_t MissingTime = 0;
    // A finished task whose output differs from its source to be playable, nothing lost ("A
    // gap of 3598 s in the time stamps was closed."); empty otherwise.
    QString ChangeText;
};

struct TPreviewInfo {
    int TaskIndex = -1;
    QImage Bitmap; // a copy of the latest output picture (RGB888)
    int FrameNumber = 0;
    int64_t Timestamp = 0; // microseconds in the output
};

// The frame hook's record. Bitmap is the decoded frame as RGB888 at the source size, valid
// during the call only; the handler may paint on it.
struct THookInfo {
    int TaskIndex = -1;
    QImage* Bitmap = nullptr;
    int FrameNumber = 0;   // 1 for the first frame of the task
    int64_t Timestamp = 0; // microseconds from the start of the output
    bool WriteBack = true; // in/out: convert the picture back into the frame afterwards
    bool StopHook = false; // in/out: set to stop hooking this task
};

// Called on the encoder's worker thread, one call at a time per encoder. An exception it
// throws is caught and logged; that frame is then encoded exactly as decoded.
using TCustomHookEvent = std::function<void(TFFmpegVCL* sender, THookInfo* info)>;

enum class TThreadPriority { Idle = 0, Normal = 1, Lower = 2, Lowest = 3 };

} // namespace quarn

Q_DECLARE_METATYPE(quarn::TProgressInfo)
Q_DECLARE_METATYPE(quarn::TTerminateInfo)
Q_DECLARE_METATYPE(quarn::TPreviewInfo)
