/*
 * Maps key presses to player actions, then turns a seeking action into a target time in
 * microseconds that stays within the file. A result of -1 means the caller does not seek.
 */
#include "preview/PlayerKeys.h"

#include <algorithm>

namespace quarn {

PlayerKey playerKeyFor(int key, Qt::KeyboardModifiers modifiers) {
    // Any modifier bit other than the keypad flag makes the key no player key, so keypad keys
    // still count but Shift, Ctrl or Alt combinations do not.
    if (modifiers & ~Qt::KeypadModifier) {
        return PlayerKey::None;
    }
    switch (key) {
    case Qt::Key_Space:
        return PlayerKey::PlayPause;
    case Qt::Key_Left:
        return PlayerKey::Back;
    case Qt::Key_Right:
        return PlayerKey::Forward;
    case Qt::Key_Comma:
        return PlayerKey::FrameBack;
    case Qt::Key_Period:
        return PlayerKey::FrameForward;
    case Qt::Key_Home:
        return PlayerKey::Start;
    case Qt::Key_End:
        return PlayerKey::End;
    default:
        return PlayerKey::None;
    }
}

int64_t playerKeyTarget(PlayerKey key, int64_t position, int64_t duration, int64_t frame,
                        bool paused) {
    if (duration <= 0) {
        return -1;
    }
    // The last frame starts one frame before the end.
    const int64_t last = std::max<int64_t>(0, duration - std::max<int64_t>(frame, 1));
    const auto within = [last](int64_t t) { return std::clamp<int64_t>(t, 0, last); };
    // A position outside the file is first brought inside. Back from beyond the end therefore
    // steps from the last frame, not from the stale position.
    position = within(position);
    switch (key) {
    case PlayerKey::Back:
        return within(position - kPlayerKeyStep);
    case PlayerKey::Forward:
        return within(position + kPlayerKeyStep);
    case PlayerKey::FrameBack:
    case PlayerKey::FrameForward:
        if (!paused || frame <= 0) {
            return -1;
        }
        return within(position + (key == PlayerKey::FrameBack ? -frame : frame));
    case PlayerKey::Start:
        return 0;
    case PlayerKey::End:
        return last;
    case PlayerKey::PlayPause:
    case PlayerKey::None:
        break;
    }
    return -1;
}

} // namespace quarn
