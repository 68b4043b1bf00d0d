/*
 * A preview panel built in code: the constructor lays out the picture, seek, volume and button
 * rows and connects them to handlers. The player is created lazily by player(), which also
 * connects its file-open, position, state and log signals back to the panel. PreviewStopped and
 * PreviewPaused record the panel's state, and setButtons derives the enabled controls from it.
 * Mute is written to the settings file on every toggle and volume on a mouse release over its
 * slider. Media-list access, logging and opening folders go through the Host callbacks, each
 * checked before use.
 */
#include "ui/preview/PreviewPanel.h"

#include "conversion/Snapshot.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "media/Engine.h"
#include "preview/PreviewTexts.h"
#include "ui/widgets/Dialogs.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/FrameSurface.h"
#include "ui/widgets/PlayerButton.h"
#include "ui/widgets/PlayerControls.h"
#include "ui/widgets/SeekBar.h"
#include "ui/widgets/WindowFit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

namespace quarn {

namespace {

// Shown in both time labels whenever the panel is at rest.
const QString ZeroTime = QStringLiteral("00:00:00");

} // namespace

TPreviewPanel::TPreviewPanel(IniFile settings, QWidget* parent)
    : QFrame(parent), m_settings(std::move(settings)) {
    setObjectName(QStringLiteral("pnlPreviewPanel"));

    // The picture keeps its shape in whatever room the panel has; the rows below keep theirs.
    auto* pictureBox = new ShapeBox(QSize(243, 171), this);
    // The surface is parented to the shape box, which sizes it; Play opens files onto it, and
    // onFileOpen and Snap read its size.
    m_pan1 = new TFrameSurface(pictureBox);
    m_pan1->setObjectName(QStringLiteral("pan1"));
    m_pan1->setAccessibleName(tr("Video"));
    pictureBox->setWidget(m_pan1);

    // Made in place before anything below, because the seek bar and the play and pause buttons
    // used later belong to it.
    m_controls.emplace(this, "imgbtnPlay", "imgbtnPAuse");
    m_lblPTS = new QLabel(ZeroTime, this);
    m_lblPTS->setObjectName(QStringLiteral("lblPTS"));
    m_lblPTS->setAccessibleDescription(tr("Duration"));
    m_lblPTS->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A little smaller: the bar keeps most of the row.
    QFont small = m_lblPTS->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_lblPTS->setFont(small);
    m_lblPTS->setMinimumWidth(50);

    m_lblTime = new QLabel(ZeroTime, this);
    m_lblTime->setObjectName(QStringLiteral("lblTime"));
    m_lblTime->setAccessibleDescription(tr("Playing time"));
    auto* lblVolume = new QLabel(tr("Volume:"), this);
    lblVolume->setObjectName(QStringLiteral("lblVolume"));
    m_trcVolume = new QSlider(Qt::Horizontal, this);
    m_trcVolume->setObjectName(QStringLiteral("trcVolume"));
    m_trcVolume->setAccessibleName(tr("Volume"));
    lblVolume->setBuddy(m_trcVolume);
    // resetAtShow sets this range again before loading the stored volume.
    m_trcVolume->setRange(0, 128);
    m_trcVolume->setPageStep(2);
    m_trcVolume->setSingleStep(1);
    m_trcVolume->setMinimumWidth(48);
    // The panel filters the slider's events, so eventFilter sees its mouse releases and stores the
    // volume.
    m_trcVolume->installEventFilter(this);

    m_imgbtnStop = playerButton(this, "imgbtnStop", QStringLiteral("stop"),
                                style()->standardIcon(QStyle::SP_MediaStop));
    m_imgbtnSnap =
        playerButton(this, "imgbtnSnap", tr("capture image"),
                     QIcon::fromTheme(QStringLiteral("camera-photo"),
                                      style()->standardIcon(QStyle::SP_DialogSaveButton)));
    m_imgbtnTrack = playerButton(this, "imgbtnTrack", tr("Sound track"),
                                 QIcon::fromTheme(QStringLiteral("audio-x-generic"),
                                                  style()->standardIcon(QStyle::SP_MediaVolume)));
    auto* trackMenu = new QMenu(m_imgbtnTrack);
    trackMenu->setObjectName(QStringLiteral("mnuTrack"));
    m_imgbtnTrack->setMenu(trackMenu);
    m_imgbtnTrack->setPopupMode(QToolButton::InstantPopup);
    // The menu is rebuilt each time it opens, so it lists the current file's tracks and marks the
    // one heard.
    connect(trackMenu, &QMenu::aboutToShow, this, [this, trackMenu] { fillTrackMenu(trackMenu); });
    m_ckMute = new QCheckBox(tr("Mute"), this);
    m_ckMute->setObjectName(QStringLiteral("ckMute"));
    // Tab goes from the seek bar to the volume, then along the buttons.
    setTabOrder(m_controls->seekBar(), m_trcVolume);
    setTabOrder(m_trcVolume, m_controls->playButton());
    setTabOrder(m_controls->playButton(), m_controls->pauseButton());
    setTabOrder(m_controls->pauseButton(), m_imgbtnStop);

    auto* seekRow = new QHBoxLayout;
    seekRow->setSpacing(0);
    seekRow->addWidget(m_controls->seekBar(), 1);
    seekRow->addWidget(m_lblPTS);
    auto* volumeRow = new QHBoxLayout;
    volumeRow->addWidget(m_lblTime);
    volumeRow->addSpacing(4);
    volumeRow->addWidget(lblVolume);
    volumeRow->addWidget(m_trcVolume, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(2);
    for (QWidget* b :
         {static_cast<QWidget*>(m_controls->playButton()),
          static_cast<QWidget*>(m_controls->pauseButton()), static_cast<QWidget*>(m_imgbtnStop),
          static_cast<QWidget*>(m_imgbtnSnap), static_cast<QWidget*>(m_imgbtnTrack)}) {
        buttonRow->addWidget(b);
    }
    buttonRow->addSpacing(8);
    buttonRow->addWidget(m_ckMute);
    buttonRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(pictureBox, 1);
    layout->addLayout(seekRow);
    layout->addLayout(volumeRow);
    layout->addLayout(buttonRow);

    m_imgPreview = new QLabel(this);
    m_imgPreview->setObjectName(QStringLiteral("imgPreview"));
    m_imgPreview->hide();

    connect(m_controls->playButton(), &QToolButton::clicked, this,
            [this] { guarded([this] { Play(); }); });
    connect(m_controls->pauseButton(), &QToolButton::clicked, this, [this] { Pause(); });
    connect(m_imgbtnStop, &QToolButton::clicked, this, [this] { Stop(); });
    connect(m_imgbtnSnap, &QToolButton::clicked, this, [this] { guarded([this] { Snap(); }); });
    // The controls get a getter rather than a pointer, since m_player stays null until player()
    // first runs. The duration lambdas read PreviewDuration at the time of each use.
    const TPlayerControls::PlayerOf made = [this] { return m_player.get(); };
    m_controls->seekOnRelease(made, [this] { return PreviewDuration; });
    m_controls->handleKeys(made, [this] { return PreviewDuration; }, {m_pan1});
    // Moving the slider only changes the volume; storing it is left to eventFilter.
    connect(m_trcVolume, &QSlider::valueChanged, this, [this](int v) {
        if (m_player) {
            m_player->setAudioVolume(v);
        }
    });
    // Every toggle stores the key, including the setChecked call in resetAtShow, which writes back
    // the value just read.
    connect(m_ckMute, &QCheckBox::toggled, this, [this](bool on) {
        if (m_player) {
            m_player->setMute(on);
        }
        m_settings.writeInteger(settings::Section, settings::Mute, on ? 1 : 0);
    });
    setButtons(Buttons::Stopped);
    resetSeekBar();
}

TPreviewPanel::~TPreviewPanel() = default;

TFFPlayer& TPreviewPanel::player() {
    if (m_player) {
        return *m_player;
    }
    // The new player starts with the current slider volume and mute box, so settings made before
    // the first Play apply.
    m_player = engine().createPlayer();
    m_player->setAudioVolume(m_trcVolume->value());
    m_player->setMute(m_ckMute->isChecked());
    connect(m_player.get(), &TFFPlayer::OnFileOpen, this, &TPreviewPanel::onFileOpen);
    // At rest after the end of a file the time stays at zero.
    connect(m_player.get(), &TFFPlayer::OnPosition, this, [this](qint64 pts) {
        if (!PreviewStopped) {
            m_lblTime->setText(microsecondsText(pts));
        }
    });
    connect(m_player.get(), &TFFPlayer::OnState, this, &TPreviewPanel::onState);
    // While the panel is Stopped the duration reads as 0.
    m_controls->followPosition(*m_player, [this] { return PreviewStopped ? 0 : PreviewDuration; });
    connect(m_player.get(), &TFFPlayer::OnLog, this, [this](const QString& line) {
        if (m_host.appendLog) {
            m_host.appendLog(line);
        }
    });
    return *m_player;
}

void TPreviewPanel::setButtons(Buttons state) {
    m_controls->showPlaying(state == Buttons::Playing);
    m_imgbtnStop->setEnabled(state != Buttons::Stopped);
    m_imgbtnSnap->setEnabled(state != Buttons::Stopped);
    // The m_player test avoids creating a player just to count tracks. Track choice needs at least
    // two audio tracks.
    m_imgbtnTrack->setEnabled(state != Buttons::Stopped && m_player &&
                              m_player->AudioTracks().size() > 1);
    m_controls->seekBar()->setEnabled(state != Buttons::Stopped);
    // This comes last so that no state can re-enable Play while the libraries are missing.
    if (!m_unavailable.isEmpty()) {
        m_controls->playButton()->setEnabled(false);
    }
}

void TPreviewPanel::setUnavailable(const QString& why) {
    m_unavailable = why;
    m_controls->playButton()->setToolTip(why);
    m_controls->playButton()->setEnabled(false);
}

void TPreviewPanel::resetSeekBar() {
    m_controls->seekBar()->setValue(0);
    m_controls->seekBar()->setSelection(0, 0);
    m_controls->seekBar()->setEnabled(false);
}

void TPreviewPanel::resetAtShow() {
    if (m_player && m_player->IsOpen()) {
        // Only an open player is stopped; a player not yet made is left alone.
        m_player->Stop(true);
    }
    PreviewStopped = true;
    PreviewPaused = false;
    PlayAfterAdd = false;
    PreviewDuration = 0;
    setButtons(Buttons::Stopped);
    resetSeekBar();
    m_lblTime->setText(ZeroTime);
    m_lblPTS->setText(ZeroTime);
    const IniFile& ini = m_settings;
    m_trcVolume->setRange(0, 128);
    m_trcVolume->setValue(settings::previewVolume(ini));
    // Only 1 checks the box; setting it also sets the player's mute and stores the key. A player
    // made later starts with both.
    const bool mute = ini.readInteger(settings::Section, settings::Mute, 0) == 1;
    m_ckMute->setChecked(mute);
    if (m_player) {
        m_player->setAudioVolume(m_trcVolume->value());
        m_player->setMute(mute);
    }
}

void TPreviewPanel::Play() {
    if (!m_unavailable.isEmpty()) {
        return;
    }
    // Paused resumes the open file instead of opening it again.
    if (PreviewPaused) {
        player().Resume();
        PreviewPaused = false;
        PreviewStopped = false;
        setButtons(Buttons::Playing);
        return;
    }
    // The libraries are loaded on the first Play that needs them. On failure the reason goes to
    // the log and the state is unchanged.
    if (!TFFPlayer::LibrariesLoaded() && !TFFPlayer::LoadLibraries(m_host.libraryFolder)) {
        if (m_host.appendLog) {
            m_host.appendLog(TFFPlayer::LastLoadError());
        }
        return;
    }
    // With an empty list, PlayAfterAdd records that Play was asked for, and Add runs instead of
    // playback.
    if (m_host.listIsEmpty && m_host.listIsEmpty()) {
        PlayAfterAdd = true;
        if (m_host.runAdd) {
            m_host.runAdd();
        }
        return;
    }
    // Without a pickFile callback the file name is empty and nothing happens.
    const QString file = m_host.pickFile ? m_host.pickFile() : QString();
    if (file.isEmpty()) {
        return;
    }
    // The file opens on the video surface starting at 0. If Open fails, the panel stays as it was.
    if (player().Open(file, m_pan1, 0)) {
        PreviewStopped = false;
        PreviewPaused = false;
        setButtons(Buttons::Playing);
    }
}

void TPreviewPanel::Pause() {
    // A second Pause is ignored.
    if (PreviewPaused) {
        return;
    }
    player().Pause();
    PreviewPaused = true;
    PreviewStopped = false;
    setButtons(Buttons::Paused);
}

void TPreviewPanel::Stop() {
    // Stop does nothing when the panel is already Stopped.
    if (PreviewStopped) {
        return;
    }
    if (m_player) {
        m_player->Stop(true);
    }
    resetSeekBar();
    PreviewStopped = true;
    PreviewPaused = false;
    setButtons(Buttons::Stopped);
    m_lblTime->setText(ZeroTime);
    m_lblPTS->setText(ZeroTime);
    // Repaints the surface after the player has stopped.
    m_pan1->update();
}

void TPreviewPanel::stopPlayer() {
    // Stop returns early when the panel is already Stopped, which is the end-of-file state where
    // the player rests paused, so the player is stopped here as well.
    Stop();
    if (m_player) {
        m_player->Stop(true);
    }
}

void TPreviewPanel::onFileOpen(TFileOpenEvent* event) {
    if (m_host.appendLog) {
        // Streams are probed only when there is a log to write to.
        const QString streams = player().Probe().StreamsText();
        if (!streams.isEmpty()) {
            m_host.appendLog(streams);
        }
        // ADuration is in microseconds, so 90500000 logs as 90.50 seconds.
        m_host.appendLog(QString::asprintf("duration: %.2f, frame size: %dx%d",
                                           double(event->ADuration) / 1e6, event->AFrameWidth,
                                           event->AFrameHeight));
    }
    // The surface's current size is filled in on the event.
    event->AScreenWidth = m_pan1->width();
    event->AScreenHeight = m_pan1->height();
    PreviewDuration = event->ADuration;
    m_lblPTS->setText(durationText(event->ADuration));
    m_controls->showOpened(event->ADuration);
}

void TPreviewPanel::onState(TPlayState state) {
    if (state != TPlayState::psEnd) {
        return;
    }
    // Rest on the first frame; a later Play opens the file again from its start.
    m_controls->seekBar()->setValue(0);
    // Seeking to 0 and pausing shows the first frame.
    player().Seek(TFFPlayer::SeekAnyFrame, 0);
    player().Pause();
    // Stopped without Paused makes the next Play open the file again rather than resume.
    PreviewPaused = false;
    PreviewStopped = true;
    setButtons(Buttons::Stopped);
    m_controls->seekBar()->setSelection(0, 0);
    m_lblTime->setText(ZeroTime);
    m_lblPTS->setText(ZeroTime);
}

void TPreviewPanel::fillTrackMenu(QMenu* menu) {
    menu->clear();
    const int heard = player().AudioTrack();
    for (const TTrackInfo& t : player().AudioTracks()) {
        // A title's "&" is text, not a shortcut mark.
        QAction* action =
            menu->addAction(trackText(t, true).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setCheckable(true);
        // The check marks the track the player currently plays.
        action->setChecked(t.Number == heard);
        // The track number is copied into the lambda; the loop's reference does not outlive the
        // loop.
        const int number = t.Number;
        connect(action, &QAction::triggered, this, [this, number] {
            // A failed switch while the file is still open leaves the panel unchanged.
            if (!player().SetAudioTrack(number) && !player().IsOpen()) {
                Stop(); // the file went away meanwhile
            }
        });
    }
}

QImage TPreviewPanel::smallPicture(const QImage& frame) {
    // The hidden scratch picture takes the panel's size; the frame is stretched over it.
    m_imgPreview->resize(m_pan1->size());
    // A white RGB888 picture of the surface's size. drawImage stretches the whole frame over it
    // without keeping its shape, so a 1920x1080 frame on a 320x240 surface becomes 320x240.
    QImage small(m_pan1->size(), QImage::Format_RGB888);
    small.fill(Qt::white);
    QPainter p(&small);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(small.rect(), frame);
    p.end();
    return small;
}

void TPreviewPanel::Snap() {
    const QImage frame = player().CurrentFrame();
    // A null image has width 0, meaning there is no frame to save.
    if (frame.width() <= 0) {
        return;
    }
    // copy() gives the full-size picture its own pixel data, separate from the frame.
    const QImage full = frame.copy();
    const QImage small = smallPicture(frame);
    IniFile& ini = m_settings;
    // Any warning about the folder is shown as a dialog on this panel.
    const QString folder = settings::ensureFolder(
        ini, settings::SnapOutPutDir, [this](const QString& t) { dialogs().warning(this, t); });
    // Which sizes and formats are written follows the snapshot choices read from the settings
    // file.
    writeSnapshotFiles(folder, full, small, readSnapshotChoice(ini));
    if (m_host.openFolder) {
        m_host.openFolder(folder);
    }
}

bool TPreviewPanel::eventFilter(QObject* watched, QEvent* event) {
    // Releasing the mouse on the volume bar stores its position; keys only change the volume.
    if (watched == m_trcVolume && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        m_settings.writeInteger(settings::Section, settings::Volume, m_trcVolume->value());
    }
    // The event is passed on, so the slider still handles the release itself.
    return QFrame::eventFilter(watched, event);
}

} // namespace quarn
