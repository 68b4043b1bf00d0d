// The players' keys, by table: which key does what and where a seeking key lands.
#include "preview/PlayerKeys.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(PlayerKeys, KeysAndModifiers) {
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        PlayerKey want;
    } cases[] = {
        {Qt::Key_Space, Qt::NoModifier, PlayerKey::PlayPause},
        {Qt::Key_Left, Qt::NoModifier, PlayerKey::Back},
        {Qt::Key_Right, Qt::KeypadModifier, PlayerKey::Forward},
        {Qt::Key_Comma, Qt::NoModifier, PlayerKey::FrameBack},
        {Qt::Key_Period, Qt::NoModifier, PlayerKey::FrameForward},
        {Qt::Key_Home, Qt::NoModifier, PlayerKey::Start},
        {Qt::Key_End, Qt::NoModifier, PlayerKey::End},
        // Modified keys stay the window's (Alt+Left, Ctrl+End …), other keys the control's.
        {Qt::Key_Left, Qt::AltModifier, PlayerKey::None},
        {Qt::Key_End, Qt::ControlModifier, PlayerKey::None},
        {Qt::Key_Space, Qt::ShiftModifier, PlayerKey::None},
        {Qt::Key_Tab, Qt::NoModifier, PlayerKey::None},
        {Qt::Key_Return, Qt::NoModifier, PlayerKey::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(playerKeyFor(c.key, c.mods), c.want) << c.key;
    }
}

TEST(PlayerKeys, TargetsStayWithinTheFile) {
    constexpr int64_t len = 12'000'000, frame = 40'000, last = len - frame;
    const struct {
        PlayerKey key;
        int64_t position;
        bool paused;
        int64_t want;
    } cases[] = {
        {PlayerKey::Forward, 1'000'000, false, 6'000'000},
        {PlayerKey::Forward, 9'000'000, false, last}, // not past the last frame
        {PlayerKey::Back, 6'000'000, true, 1'000'000},
        {PlayerKey::Back, 3'000'000, false, 0}, // not before the start
        {PlayerKey::FrameForward, 1'000'000, true, 1'040'000},
        {PlayerKey::FrameBack, 1'000'000, true, 960'000},
        {PlayerKey::FrameBack, 10'000, true, 0},
        {PlayerKey::FrameForward, last, true, last},
        {PlayerKey::FrameForward, 1'000'000, false, -1}, // frame steps only while paused
        {PlayerKey::Start, 7'000'000, false, 0},
        {PlayerKey::End, 0, true, last},
        {PlayerKey::PlayPause, 0, true, -1},
        {PlayerKey::Forward, 99'000'000, true, last}, // a position past the end counts as the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(playerKeyTarget(c.key, c.position, len, frame, c.paused), c.want)
            << int(c.key) << " from " << c.position;
    }
    // No length: nothing to seek in; no frame rate: no frame step, the rest as usual.
    EXPECT_EQ(playerKeyTarget(PlayerKey::Forward, 0, 0, frame, true), -1);
    EXPECT_EQ(playerKeyTarget(PlayerKey::FrameForward, 0, len, 0, true), -1);
    EXPECT_EQ(playerKeyTarget(PlayerKey::End, 0, len, 0, true), len - 1);
}

} // namespace
} // namespace quarn
