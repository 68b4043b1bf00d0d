// The records the encoder's events carry. Plain values (the hook's picture excepted, which
// points at the worker's own buffer for the length of one call).
#pragma once

#include <QImage>
#include <QMetaType>
#include <QString>
#include <cstdint>
#include <functional>

namespace quarn {

class TFFmpegVCL;

struct TProgressInfo {
    int TaskIndex = -1;
    int64_t OutputSize = 0;  // bytes written so far
    int64_t CurrentTime = 0; // microseconds converted so far
    int64_t TotalTime = 0;   // microseconds the task expects to convert (0 = unknown)
};

struct TTerminateInfo {
    int TaskIndex = -1; // -1: the whole batch has ended
    bool Finished = false;
    bool Failed = false;
    // The task was taken up by a worker; false for a task that a stop ended before its turn.
    bool Started = false;
    QString ErrorText;
    // A finished task whose source could not be read or decoded whole (cut short, damaged):
    // what was lost, in the user's words, and how much of the source that was (microseconds,
    // 0 when it cannot be told). Empty when the whole source was converted.
    QString LossText;
    int64_t MissingTime = 0;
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
