// The watermark editor's preview: its own player, whose hook applies the published edits.
#include "ui/effects/WinWaterMark.h"

#include "conversion/TlvFilesRecord.h"
#include "effects/WatermarkEdits.h"
#include "preview/PictureFit.h"
#include "preview/PreviewTexts.h"
#include "ui/widgets/SeekBar.h"
#include "ui/widgets/WindowFit.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

namespace quarn {

QGroupBox* TfrmWaterMark::buildPreview() {
    auto* group = new QGroupBox(tr("Source Preview"), this);
    group->setObjectName(QStringLiteral("grpbxPreview"));

    m_imgPreview = new TEditorSurface(group);
    m_imgPreview->setObjectName(QStringLiteral("imgPreview"));
    m_imgPreview->setAccessibleName(tr("Video"));
    m_imgPreview->setMinimumSize(121, 79);
    m_imgPreview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // The two names become the object names of the play and pause buttons, which then sit in the
    // row that buttonRow returns.
    m_controls.emplace(group, "spdBtnPlay", "spdBtnPause");

    m_lblPTS = playerTimeLabel(group, "lblPTS", tr("Play time"), tr("Time:    00:00:00.000"));
    m_lblLength =
        playerTimeLabel(group, "lblLength", tr("Length"), tr("Duration:    00:00:00.000"));

    // The picture takes the room the window gains.
    QHBoxLayout* row = m_controls->buttonRow();
    row->addSpacing(10);
    // One above the other: the window stays narrow enough for a large font.
    auto* times = new QVBoxLayout;
    times->setSpacing(0);
    times->addWidget(m_lblPTS);
    times->addWidget(m_lblLength);
    row->addLayout(times, 1);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(m_imgPreview, 1);
    layout->addWidget(m_controls->seekBar());
    layout->addLayout(row);
    // Both buttons stay disabled until a file opens; a failed library load or open leaves them so.
    m_controls->playButton()->setEnabled(false);
    m_controls->pauseButton()->setEnabled(false);

    connect(m_controls->playButton(), &QToolButton::clicked, this, &TfrmWaterMark::play);
    connect(m_controls->pauseButton(), &QToolButton::clicked, this, &TfrmWaterMark::pause);
    // The lambdas read m_player and m_duration at each call, so seeking and keys use the duration
    // onFileOpen sets, which is 0 before any file opens.
    m_controls->seekOnRelease([this] { return m_player.get(); }, [this] { return m_duration; });
    m_controls->handleKeys([this] { return m_player.get(); }, [this] { return m_duration; },
                           {m_imgPreview});
    m_controls->followPosition(*m_player, [this] { return m_duration; });
    connect(m_player.get(), &TFFPlayer::OnFileOpen, this, &TfrmWaterMark::onFileOpen);
    connect(m_player.get(), &TFFPlayer::OnPosition, this,
            [this](qint64 pts) { m_lblPTS->setText(tr("Time:    ") + microsecondsText(pts)); });
    connect(m_player.get(), &TFFPlayer::OnState, this, &TfrmWaterMark::onState);
    // Player log lines reach the main window only when the host supplied appendLog; the returned
    // function is kept for hookFrame's own messages.
    m_hookLog = routeEditorLog(*m_player, this, [this](const QString& line) {
        if (m_host.appendLog) {
            m_host.appendLog(line);
        }
    });
    // Runs on the player's video thread; events without a bitmap pass untouched.
    m_player->setOnHook([this](TFFPlayer*, THookEvent& event) {
        if (event.ABitmap) {
            hookFrame(*event.ABitmap);
        }
    });
    return group;
}

void TfrmWaterMark::openPreview() {
    // The libraries load once per process; on failure the error is logged and nothing opens, so
    // sourceSize stays empty.
    if (!TFFPlayer::LibrariesLoaded() && !TFFPlayer::LoadLibraries(m_host.libraryFolder)) {
        if (m_host.appendLog) {
            m_host.appendLog(TFFPlayer::LastLoadError());
        }
        return;
    }
    m_controls->forgetRest();
    // m_job is dereferenced without a check, so prepare must have set it before openPreview runs.
    if (m_player->Open(m_job->SourceFile, m_imgPreview, 0)) {
        m_controls->showPlaying(true);
    }
}

void TfrmWaterMark::onFileOpen(TFileOpenEvent* event) {
    // Size hints changed by the file's texts take effect first: the box is measured as shown.
    layOutNow(this);
    // The picture keeps its shape as shown (sample aspect included) inside the preview box.
    const QSize screen =
        fittedSize(QSize(event->AShownWidth, event->AShownHeight), m_imgPreview->size());
    event->AScreenWidth = screen.width();
    event->AScreenHeight = screen.height();
    // The frame size, not the shown size, is what the crop outline and OK's pixel placement work
    // from.
    m_sourceSize = QSize(event->AFrameWidth, event->AFrameHeight);
    if (m_job) {
        m_imgPreview->setCropOutline(m_sourceSize, QMargins(m_job->CropLeft, m_job->CropTop,
                                                            m_job->CropRight, m_job->CropBottom));
    }
    // The hook is switched on only here, after the source size is known, so no frame reaches
    // hookFrame before a file has opened.
    m_player->setHook(true);
    m_duration = event->ADuration;
    m_lblLength->setText(tr("Duration:    ") + microsecondsText(event->ADuration));
    m_lblPTS->setText(QStringLiteral("0.0"));
    m_controls->showOpened(event->ADuration);
    m_controls->seekBar()->setEnabled(true);
}

void TfrmWaterMark::onState(TPlayState state) {
    // Only the end of playback needs handling; other states change nothing here.
    if (state != TPlayState::psEnd) {
        return;
    }
    // Rest on the last frame until Play, which starts again from the beginning.
    m_controls->restAtEnd(*m_player, m_duration);
}

void TfrmWaterMark::play() {
    m_controls->playFromRest(*m_player);
    m_controls->seekBar()->setEnabled(true);
}

void TfrmWaterMark::pause() {
    m_player->Pause();
    m_controls->showPlaying(false);
}

void TfrmWaterMark::hookFrame(QImage& frame) {
    // The edits are read once per frame, so a change made while this frame is processed takes
    // effect from the next frame.
    const auto edits = m_edits.latest();
    if (!edits) {
        return;
    }
    // Placed on this frame's size exactly as OK places them on the source's.
    applyEditsOnHook(frame, withWatermarkPixels(*edits, frame.width(), frame.height()), m_hookLog);
}

void TfrmWaterMark::stopPreview(bool closeOutput) {
    // The hook is turned off before Stop so no frame is edited while the player shuts down.
    m_player->setHook(false);
    m_player->Stop(closeOutput);
}

void TfrmWaterMark::done(int result) {
    stopPreview(false);
    // Clearing the published edits makes any late hook call find null and leave its frame
    // untouched.
    m_edits.clear();
    QDialog::done(result);
}

} // namespace quarn
