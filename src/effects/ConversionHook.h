// The conversion's frame hook: the handler the main window binds to its encoder's OnCustomHook
// so that every decoded frame of a hooked task gets its job's edits (text watermark, image
// watermark, colour) at the source size, before the output options scale, crop or pad it.
//
// Binding: the main window binds the handler once, when it is created, and unbinds it
// (setOnCustomHook({})) when it closes, before the encoder is stopped. Which tasks are hooked is
// decided per task by the output options' CustomHook switch (on exactly when hasEdits(job)).
//
// Threads: the handler runs on the encoder's worker thread, one call at a time per encoder,
// with the encoder's hook lock held. It calls the lookup on that thread too, so the lookup may
// only read what nothing changes during a batch (the task table and the job records: the
// progress window is modal while a batch runs). Neither the handler nor the lookup may wait
// for the UI thread.
#pragma once

#include "effects/JobEdits.h"
#include "media/MediaEvents.h"

#include <functional>

namespace quarn {

// The job of an encoder task, or null when the task has none. Called on the encoder's worker.
using JobOfTask = std::function<const JobEdits*(int task)>;

// Makes the handler for TFFmpegVCL::setOnCustomHook. For each call it takes the job of the
// record's task from the lookup and runs ApplyJobEdits on the record's picture in place; it
// leaves WriteBack and StopHook as they are and keeps no state of its own.
//
// Errors propagate to the encoder, which logs "Error occurs OnCustomHook: " with the message
// and encodes that frame exactly as decoded: an unreadable watermark image (from
// ApplyJobEdits), a task the lookup does not know, or a picture that is not RGB888.
TCustomHookEvent CCAVCCustomHook(JobOfTask jobOfTask);

} // namespace quarn
