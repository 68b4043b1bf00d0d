/*
 * Wires a player to its seek bar and its Play and Pause buttons. The bar seeks only on a mouse
 * release and otherwise follows OnPosition; a key filter turns the player's keys on the watched
 * widgets into button clicks or exact seeks. The lambdas reach the player through PlayerOf at each
 * use, so they act only while a player exists and has a file open. m_restingAt links restAtEnd to
 * playFromRest.
 */
#include "ui/widgets/PlayerControls.h"

#include "media/TFFPlayer.h"
#include "ui/widgets/PlayerButton.h"
#include "ui/widgets/SeekBar.h"
#include "ui/widgets/TabOrder.h"

#include "preview/PlayerKeys.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

namespace quarn {

namespace {

// Takes the player's keys from the widgets it watches before they see them.
class PlayerKeyFilter final : public QObject {
public:
    PlayerKeyFilter(QObject* parent, std::function<void(PlayerKey)> act)
        : QObject(parent), m_act(std::move(act)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool press = event->type() == QEvent::KeyPress;
        // ShortcutOverride is claimed as well, so a window shortcut on the same key does not fire
        // before the widget gets the press; only the press runs the action, so one keystroke acts
        // once.
        if (press || event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const PlayerKey k = playerKeyFor(key->key(), key->modifiers());
            if (k != PlayerKey::None) {
                // Claimed before any shortcut of the window; acted on at the press.
                event->accept();
                if (press) {
                    m_act(k);
                }
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(PlayerKey)> m_act;
};

int64_t frameDuration(TFFPlayer& player) {
    if (!player.IsOpen()) {
        return 0;
    }
    const TVideoStreamInfo v = player.Probe().VideoStreamInfo();
    // One frame's length as 1'000'000 × den / num in integer arithmetic: at 30000/1001 that is 33
    // 366; 0 when nothing is open or either part of the rate is not positive.
    return v.FrameRateNum > 0 && v.FrameRateDen > 0
               ? int64_t(1'000'000) * v.FrameRateDen / v.FrameRateNum
               : 0;
}

} // namespace

QHBoxLayout* TPlayerControls::buttonRow() const {
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(m_play);
    row->addWidget(m_pause);
    return row;
}

TPlayerControls::TPlayerControls(QWidget* parent, const char* playName, const char* pauseName)
    : m_seekBar(new TSeekBar(parent)),
      m_play(playerButton(parent, playName, QStringLiteral("play"),
                          parent->style()->standardIcon(QStyle::SP_MediaPlay))),
      m_pause(playerButton(parent, pauseName, QStringLiteral("pause"),
                           parent->style()->standardIcon(QStyle::SP_MediaPause))) {
    m_seekBar->setObjectName(QStringLiteral("trcPreview"));
    m_seekBar->setAccessibleName(QCoreApplication::translate("quarn::PlayerControls", "Position"));
}

void TPlayerControls::showPlaying(bool playing) {
    // A second Space pauses what the first one played.
    playing ? handFocusOver(m_play, m_pause) : handFocusOver(m_pause, m_play);
}

void TPlayerControls::showOpened(int64_t duration) {
    // One step per pixel of the bar's width at this moment; a later resize keeps this range until
    // the next file opens.
    m_seekBar->setRange(0, m_seekBar->width());
    m_seekBar->setSelection(0, 0);
    m_seekBar->setThumbVisible(duration > 0);
    m_seekBar->setValue(0);
}

void TPlayerControls::seekOnRelease(PlayerOf player, std::function<int64_t()> duration) {
    TSeekBar* bar = m_seekBar;
    QObject::connect(
        bar, &TSeekBar::released, bar,
        [bar, player = std::move(player), duration = std::move(duration)](int position) {
            // The player is asked for at each release, so a null player or a closed file makes the
            // release do nothing.
            if (TFFPlayer* p = player(); p && p->IsOpen()) {
                p->Seek(TFFPlayer::SeekExact,
                        TSeekBar::positionToTime(position, bar->maximum(), duration()));
            }
        });
}

void TPlayerControls::restAtEnd(TFFPlayer& player, int64_t duration) {
    // The position at the end is remembered: Play at or past it starts over from 0, while a seek
    // back leaves the player below it and Play goes on from there.
    m_restingAt = player.CurrentPosition();
    player.Pause();
    showPlaying(false);
    m_seekBar->follow(duration, duration);
}

void TPlayerControls::playFromRest(TFFPlayer& player) {
    if (m_restingAt >= 0 && player.CurrentPosition() >= m_restingAt) {
        player.Seek(TFFPlayer::SeekExact, 0);
    }
    m_restingAt = -1;
    player.Resume();
    showPlaying(true);
}

void TPlayerControls::followPosition(TFFPlayer& player, std::function<int64_t()> duration) {
    TSeekBar* bar = m_seekBar;
    QObject::connect(
        &player, &TFFPlayer::OnPosition, bar,
        [bar, duration = std::move(duration)](qint64 pts) { bar->follow(pts, duration()); });
}

void TPlayerControls::handleKeys(PlayerOf playerOf, std::function<int64_t()> duration,
                                 const QList<QWidget*>& more) {
    QToolButton* play = m_play;
    QToolButton* pause = m_pause;
    auto act = [playerOf = std::move(playerOf), play, pause,
                duration = std::move(duration)](PlayerKey key) {
        if (key == PlayerKey::PlayPause) {
            // Play when it is enabled, otherwise Pause; when neither is enabled, Space does
            // nothing.
            QToolButton* button = play->isEnabled() ? play : pause;
            if (button->isEnabled()) {
                button->click();
            }
            return;
        }
        TFFPlayer* p = playerOf();
        if (!p || !p->IsOpen()) {
            return;
        }
        TFFPlayer& player = *p;
        const int64_t target = playerKeyTarget(key, player.CurrentPosition(), duration(),
                                               frameDuration(player), player.IsPaused());
        if (target >= 0) {
            player.Seek(TFFPlayer::SeekExact, target);
        }
    };
    // The filter is a child of the seek bar, so it lives as long as the bar; each call installs a
    // new one.
    auto* keys = new PlayerKeyFilter(m_seekBar, std::move(act)); // one per player
    QList<QWidget*> watched{m_seekBar, m_play, m_pause};
    watched << more;
    for (QWidget* w : watched) {
        // A widget that Tab already reaches keeps its policy; any other gets StrongFocus, so a
        // click or Tab can give it the keys.
        if (!(w->focusPolicy() & Qt::TabFocus)) {
            w->setFocusPolicy(Qt::StrongFocus);
        }
        w->installEventFilter(keys);
    }
}

} // namespace quarn
