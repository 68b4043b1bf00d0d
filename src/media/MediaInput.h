// Opening a media file for reading, shared by the probe, the encoder's tasks and the player.
// Any thread; each call opens its own context.
#pragma once

#include "media/ffwrap.h"

#include <QString>

namespace quarn::ff {

// Opens fileName (forcedFormat empty = detect) and analyses its streams. On failure returns
// an empty pointer and puts FFmpeg's reason into *error when given. Unused entries of options
// stay in it.
InputFormatPtr openInput(const QString& fileName, const QString& forcedFormat,
                         Dictionary* options = nullptr, QString* error = nullptr);

// Index of the first stream of that kind, -1 when there is none. Attached pictures (cover art
// inside an audio file) do not count as video.
int firstStream(const AVFormatContext* ic, AVMediaType type);
bool isRealVideo(const AVStream* st);

// Stream time in its own units to microseconds, -1 for AV_NOPTS_VALUE.
int64_t streamTimeToMicros(int64_t t, AVRational timeBase);

} // namespace quarn::ff
