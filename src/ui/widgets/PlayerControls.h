// The controls under a player's picture that the four players share (the preview panel and the
// trim, crop and watermark editors): the seek bar and the Play and Pause buttons, with the rules
// they follow in every player. The window gives the buttons its own object names, places the
// controls and keeps its own time texts. UI thread.
#pragma once

#include <QList>
#include <QtGlobal>

#include <cstdint>
#include <functional>

class QHBoxLayout;
class QToolButton;
class QWidget;

namespace quarn {

class TFFPlayer;
class TSeekBar;

class TPlayerControls {
public:
    // Creates the controls as children of `parent`: the seek bar "trcPreview" and the flat Play
    // and Pause buttons named `playName` and `pauseName`.
    TPlayerControls(QWidget* parent, const char* playName, const char* pauseName);

    TSeekBar* seekBar() const { return m_seekBar; }
    QToolButton* playButton() const { return m_play; }
    QToolButton* pauseButton() const { return m_pause; }
    // A new row holding Play and Pause side by side, for the window to place and extend.
    QHBoxLayout* buttonRow() const;

    // While the player plays, Play is disabled and Pause enabled; otherwise the other way round.
    // The focus goes from the button that is disabled to the other one.
    void showPlaying(bool playing);
    // A file just opened: one bar step per pixel, the thumb at 0 (which does not seek), no
    // selection, and the thumb shown only when the file has a length.
    void showOpened(int64_t duration);
    // The player the controls drive: null while the window has made none (nothing is open).
    using PlayerOf = std::function<TFFPlayer*()>;
    // Only a mouse release on the bar seeks, exactly, to the released position's time within
    // duration(); keys move the thumb alone. Nothing happens while no file is open.
    void seekOnRelease(PlayerOf player, std::function<int64_t()> duration);
    // The editors' end of playback: the player rests paused on the last frame, the thumb at
    // the end; Play there starts again from the beginning, Play elsewhere (after a seek) plays
    // on. forgetRest() when another file opens.
    void restAtEnd(TFFPlayer& player, int64_t duration);
    void playFromRest(TFFPlayer& player);
    void forgetRest() { m_restingAt = -1; }
    // The seek bar follows the player's position (TSeekBar::follow) within duration().
    void followPosition(TFFPlayer& player, std::function<int64_t()> duration);
    // The player's keys (preview/PlayerKeys) on the seek bar, Play, Pause and `more` (the
    // picture, other buttons of the player), which take the focus by click and Tab. Space
    // clicks whichever of Play and Pause is enabled; the others seek exactly.
    void handleKeys(PlayerOf player, std::function<int64_t()> duration,
                    const QList<QWidget*>& more = {});

private:
    TSeekBar* m_seekBar;
    QToolButton* m_play;
    QToolButton* m_pause;
    int64_t m_restingAt = -1; // where the player rests after the end of the file
};

} // namespace quarn
