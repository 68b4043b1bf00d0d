// Opening a media file for reading, shared by the probe, the encoder's tasks and the player.
// Any thread; each call opens its own context.
#pragma once

#include "media/SourceFile.h"
#include "media/TrackChoice.h"
#include "media/ffwrap.h"

#include <QString>

namespace quarn::ff {

// Opens fileName (forcedFormat empty = detect) and analyses its streams; anything but a
// regular file is refused at once (sourceFileProblem). On failure returns
// an empty pointer and puts FFmpeg's reason into *error when given. Unused entries of options
// stay in it.
// `interrupt`, when given, is asked during the opening's reads: a stop ends them at once.
InputFormatPtr openInput(const QString& fileName, const QString& forcedFormat,
                         Dictionary* options = nullptr, QString* error = nullptr,
                         AVIOInterruptCB interrupt = {nullptr, nullptr});

// A decoder for `st`, given the stream's parameters and time base (and `frameRate` when one is
// given) and opened with `options` (e.g. "threads"); null when there is none or it does not
// open, with the reason in *error.
CodecContextPtr openDecoder(const AVStream* st, Dictionary options = {}, QString* error = nullptr,
                            AVRational frameRate = {0, 1});

// Index of the first stream of that kind, -1 when there is none. Attached pictures (cover art
// inside an audio file) do not count as video.
int firstStream(const AVFormatContext* ic, AVMediaType type);
bool isRealVideo(const AVStream* st);
// The file's tracks of that kind in file order, attached pictures left out.
QList<SourceTrack> sourceTracks(const AVFormatContext* ic, AVMediaType type);
// The same tracks with what the windows show of them (language, title, codec, flags).
QList<TTrackInfo> trackInfos(const AVFormatContext* ic, AVMediaType type);

// Stream time in its own units to microseconds, -1 for AV_NOPTS_VALUE.
int64_t streamTimeToMicros(int64_t t, AVRational timeBase);

} // namespace quarn::ff
