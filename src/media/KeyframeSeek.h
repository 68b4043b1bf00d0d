// Seeking for an exact start: to a key frame of the picture at or before a time, so that
// decoding from there and dropping what lies before the time gives every frame from it on.
// Demuxers with an index (MP4, Matroska, AVI) land on such a key frame by themselves; transport
// and program streams search by time stamps and land on any packet, often in the middle of a
// group of pictures, whose decoding then begins only at the next key frame. Used by a
// conversion's task thread and by a player's demuxer thread, each on its own demuxer.
#pragma once

#include "media/ffwrap.h"

#include <deque>

namespace quarn {

// Positions ic so that the packets that follow start with a key frame of stream videoIndex
// whose time is at or before target (microseconds on the file's own time line, its start time
// included), or at the file's start when no such key frame is found nearby. The packets read
// while looking that come from that key frame on (of every stream) are left in readAhead, in
// file order, to be used before reading on. Without a picture stream (videoIndex < 0) it is
// FFmpeg's seek to the last key frame at or before target. Returns false when the demuxer
// cannot seek at all; ic then reads on from where it stood.
bool seekToKeyframeBefore(AVFormatContext* ic, int videoIndex, int64_t target,
                          std::deque<ff::PacketPtr>& readAhead);

} // namespace quarn
