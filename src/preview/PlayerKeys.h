// The keys every player answers on its own controls (the picture, the seek bar, Play and
// Pause): Space plays or pauses; Left and Right step 5 seconds; comma and period step one frame
// while paused; Home and End go to the start and the end.
#pragma once

#include <Qt>

#include <cstdint>

namespace quarn {

enum class PlayerKey { None, PlayPause, Back, Forward, FrameBack, FrameForward, Start, End };

inline constexpr int64_t kPlayerKeyStep = 5'000'000; // microseconds

PlayerKey playerKeyFor(int key, Qt::KeyboardModifiers modifiers);

// Where a seeking key goes from `position` in a file of `duration` (microseconds), one frame
// lasting `frame`: never before 0 nor past the last frame. -1 when the key does not seek:
// PlayPause, no file length, or a frame step while playing or without a frame rate.
int64_t playerKeyTarget(PlayerKey key, int64_t position, int64_t duration, int64_t frame,
                        bool paused);

} // namespace quarn
