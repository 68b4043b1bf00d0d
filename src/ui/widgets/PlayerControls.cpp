#include "ui/widgets/PlayerControls.h"

#include "media/TFFPlayer.h"
#include "ui/widgets/PlayerButton.h"
#include "ui/widgets/SeekBar.h"

#include <QStyle>
#include <QToolButton>

namespace quarn {

TPlayerControls::TPlayerControls(QWidget* parent, const char* playName, const char* pauseName)
    : m_seekBar(new TSeekBar(parent)),
      m_play(playerButton(parent, playName, QStringLiteral("play"),
                          parent->style()->standardIcon(QStyle::SP_MediaPlay), 0, 0)),
      m_pause(playerButton(parent, pauseName, QStringLiteral("pause"),
                           parent->style()->standardIcon(QStyle::SP_MediaPause), 0, 0)) {
    m_seekBar->setObjectName(QStringLiteral("trcPreview"));
    m_seekBar->setAccessibleName(QStringLiteral("Position"));
}

void TPlayerControls::showPlaying(bool playing) {
    m_play->setEnabled(!playing);
    m_pause->setEnabled(playing);
}

void TPlayerControls::showOpened(int64_t duration) {
    m_seekBar->setRange(0, m_seekBar->width());
    m_seekBar->setSelection(0, 0);
    m_seekBar->setThumbVisible(duration > 0);
    m_seekBar->setValue(0);
}

void TPlayerControls::seekOnRelease(TFFPlayer& player, std::function<int64_t()> duration) {
    TSeekBar* bar = m_seekBar;
    QObject::connect(bar, &TSeekBar::released, bar,
                     [bar, &player, duration = std::move(duration)](int position) {
                         if (player.IsOpen()) {
                             player.Seek(
                                 TFFPlayer::SeekExact,
                                 TSeekBar::positionToTime(position, bar->maximum(), duration()));
                         }
                     });
}

} // namespace quarn
