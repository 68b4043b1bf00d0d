#include "ui/conversion/WinProgress.h"

#include "conversion/Snapshot.h"
#include "preview/PictureFit.h"

#include "conversion/Texts.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "media/TFFmpegVCL.h"
#include "ui/widgets/Dialogs.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/TabOrder.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <cmath>
#include <stdexcept>

namespace quarn {

namespace {

const QColor SkyBlue(0xA6, 0xCA, 0xF0);
const QSize PreviewBox(389, 210);

const char* const Advertisements[] = {
    "Tip: trim, crop and watermark each file before you press Start.",
    "Tip: the snapshot button saves the picture you see right now.",
    "Tip: tick \"Open the output folder after conversion\" to find your files at once.",
};

QLabel* valueLabel(QWidget* parent, int x, int y, int w = 140) {
    auto* l = new QLabel(parent);
    l->setGeometry(x, y, w, 15);
    return l;
}

void caption(QWidget* parent, const char* text, int x, int y) {
    auto* l = new QLabel(QLatin1String(text), parent);
    l->setGeometry(x, y, 84, 15);
}

} // namespace

const QString TfrmProgress::StopQuestion =
    QStringLiteral("Stop converting? The file being converted is discarded.");

QImage fittedPicture(const QImage& picture, const QSize& box) {
    QImage out(box, QImage::Format_RGB888);
    out.fill(SkyBlue);
    if (!picture.isNull()) {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(fittedRect(picture.size(), QRect(QPoint(), box)), picture);
    }
    return out;
}

TfrmProgress::TfrmProgress(TFFmpegVCL& encoder, const QImage& preview, QString settingsFile,
                           QWidget* parent)
    : QDialog(parent), m_encoder(encoder), m_preview(preview),
      m_settingsFile(std::move(settingsFile)) {
    setObjectName(QStringLiteral("TfrmProgress"));
    setWindowTitle(QStringLiteral("Progress"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // The box above the picture: the batch's figures on top, a rotating tip below.
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("pnlFigures"));
    box->setGeometry(26, 20, 389, 80);
    box->setFrameShape(QFrame::StyledPanel);
    m_lblSpeed = valueLabel(box, 8, 5, 373);
    m_lblSpeed->setObjectName(QStringLiteral("lblSpeed"));
    m_lblRemaining = valueLabel(box, 8, 22, 373);
    m_lblRemaining->setObjectName(QStringLiteral("lblRemaining"));
    m_lblAd = new QLabel(box);
    m_lblAd->setGeometry(8, 40, 373, 36);
    m_lblAd->setWordWrap(true);
    m_lblAd->setAlignment(Qt::AlignCenter);
    m_lblAd->setText(QLatin1String(Advertisements[0]));

    m_imgPreview = new QLabel(this);
    m_imgPreview->setObjectName(QStringLiteral("imgPreview"));
    m_imgPreview->setGeometry(26, 111, PreviewBox.width(), PreviewBox.height());

    caption(this, "Current Time:", 26, 329);
    caption(this, "Length:", 26, 346);
    caption(this, "File Size:", 200, 329);
    caption(this, "Progress:", 200, 346);
    caption(this, "File:", 26, 364);
    m_lblTime = valueLabel(this, 110, 329, 88);
    m_lblLength = valueLabel(this, 110, 346, 88);
    m_lblSize = valueLabel(this, 266, 329);
    m_lblProgress = valueLabel(this, 266, 346);
    m_lblOutput = valueLabel(this, 110, 364, 283);
    m_lblOutput->setFixedSize(283, 13);

    m_progbarFile = new QProgressBar(this);
    m_progbarFile->setObjectName(QStringLiteral("progbarFile"));
    m_progbarFile->setGeometry(26, 384, 370, 12);
    m_progbarFile->setRange(0, 100);
    m_progbarFile->setTextVisible(true);

    m_ckShutDown = new QCheckBox(QStringLiteral("Shut down computer after conversion"), this);
    m_ckShutDown->setObjectName(QStringLiteral("ckShutDown"));
    m_ckShutDown->move(26, 397);
    m_ckOpen = new QCheckBox(QStringLiteral("Open the output folder after conversion"), this);
    m_ckOpen->setObjectName(QStringLiteral("ckOpen"));
    m_ckOpen->move(26, 414);

    m_imgbtnSnap = new QToolButton(this);
    m_imgbtnSnap->setObjectName(QStringLiteral("imgbtnSnap"));
    m_imgbtnSnap->setGeometry(52, 434, 47, 41);
    m_imgbtnSnap->setToolTip(QStringLiteral("Save snapshot picture"));
    m_imgbtnSnap->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_imgbtnSnap->setIconSize(QSize(28, 28));
    connect(m_imgbtnSnap, &QToolButton::clicked, this,
            [this] { guarded([this] { saveSnapshot(); }); });

    m_btnPause = new QPushButton(QStringLiteral("Pause"), this);
    m_btnResume = new QPushButton(QStringLiteral("Resume"), this);
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnPause->setObjectName(QStringLiteral("btnPause"));
    m_btnResume->setObjectName(QStringLiteral("btnResume"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnPause->setGeometry(112, 445, 80, 27);
    m_btnResume->setGeometry(209, 445, 80, 27);
    m_btnCancel->setGeometry(306, 445, 80, 27);
    // The focus goes from Pause to Resume and back, so the next key press meets the button
    // that undoes the last one, never Cancel.
    connect(m_btnPause, &QPushButton::clicked, this, [this] {
        m_encoder.PauseAll();
        handFocusOver(m_btnPause, m_btnResume);
        // The speed says so; the time left stays as it was until the batch goes on.
        m_paused = true;
        m_lblSpeed->setText(QStringLiteral("Paused"));
        emit pausedChanged(true);
    });
    connect(m_btnResume, &QPushButton::clicked, this, [this] {
        m_encoder.ResumeAll();
        handFocusOver(m_btnResume, m_btnPause);
        m_paused = false;
        m_lblSpeed->clear();
        emit pausedChanged(false);
    });
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmProgress::askToStop);

    m_imgbtnSnap->setAccessibleName(m_imgbtnSnap->toolTip());
    m_progbarFile->setAccessibleName(QStringLiteral("Progress"));
    // The keyboard's order: the batch's buttons first, then the snapshot and the choices.
    m_imgbtnSnap->setFocusPolicy(Qt::StrongFocus);
    setTabSequence({m_btnPause, m_btnResume, m_btnCancel, m_imgbtnSnap, m_ckShutDown, m_ckOpen});

    m_previewTimer.setInterval(100);
    connect(&m_previewTimer, &QTimer::timeout, this, &TfrmProgress::refreshPreview);
    m_adTimer.setInterval(10000);
    connect(&m_adTimer, &QTimer::timeout, this, [this] {
        m_adIndex = (m_adIndex + 1) % int(std::size(Advertisements));
        m_lblAd->setText(QLatin1String(Advertisements[m_adIndex]));
    });
}

void TfrmProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    setFixedSize(444, 485);
    if (parentWidget()) {
        move(parentWidget()->geometry().center() - rect().center());
    }
    for (QLabel* l : {m_lblTime, m_lblLength, m_lblSize, m_lblProgress, m_lblOutput, m_lblSpeed,
                      m_lblRemaining}) {
        l->clear();
    }
    m_closing = false;
    m_paused = false;
    m_ckOpen->setChecked(true);
    m_btnPause->setEnabled(true);
    m_btnResume->setEnabled(false);
    m_btnPause->setFocus(Qt::OtherFocusReason);
    m_imgPreview->setPixmap(QPixmap::fromImage(fittedPicture(QImage(), PreviewBox)));
    m_progbarFile->setValue(0);
    m_previewTimer.start();
    m_adTimer.start();
}

void TfrmProgress::refreshPreview() {
    if (m_preview.width() > 0 && m_preview.height() > 0) {
        m_imgPreview->setPixmap(QPixmap::fromImage(fittedPicture(m_preview, PreviewBox)));
    }
}

void TfrmProgress::showEstimate(const BatchEstimate& estimate) {
    if (m_paused) {
        return; // the figures of a paused batch stand still
    }
    if (!estimate.known) {
        m_lblSpeed->clear();
        m_lblRemaining->clear();
        return;
    }
    m_lblSpeed->setText(QStringLiteral("Speed: ") + speedText(estimate.speed));
    QStringList parts;
    if (estimate.taskRemaining >= 0) {
        parts << remainingText(estimate.taskRemaining) + QStringLiteral(" for this file");
    }
    if (estimate.batchRemaining >= 0) {
        parts << remainingText(estimate.batchRemaining) + QStringLiteral(" for all files");
    }
    m_lblRemaining->setText(parts.isEmpty() ? QString()
                                            : QStringLiteral("Time left: ") + parts.join(", "));
}

bool TfrmProgress::confirmStop() {
    return dialogs().question(this, QStringLiteral("Warning"), StopQuestion);
}

void TfrmProgress::askToStop() {
    if (m_closing || !isVisible()) {
        return;
    }
    // The batch goes on while the question is open; it may end meanwhile.
    if (confirmStop() && isVisible()) {
        close();
    }
}

void TfrmProgress::reject() {
    askToStop(); // Escape
}

void TfrmProgress::closeEvent(QCloseEvent* event) {
    // The close box asks as Cancel does; the batch end and the program close without asking.
    if (event->spontaneous() && !confirmStop()) {
        event->ignore();
        return;
    }
    // The window goes at once: the stop is asked for without waiting, since a task in the
    // middle of an encoder call ends only when that call returns. The task ends and the batch
    // end follow as events (the main window waits for them without blocking). A paused batch
    // is resumed by StopAll before it is told to stop.
    m_closing = true;
    m_encoder.StopAll(false);
    m_previewTimer.stop();
    m_adTimer.stop();
    event->accept();
    QDialog::done(QDialog::Rejected);
}

void TfrmProgress::saveSnapshot() {
    if (m_preview.isNull()) {
        return;
    }
    const QImage full = m_preview.copy();
    const QImage small = fittedPicture(m_preview, PreviewBox);
    IniFile ini(m_settingsFile);
    QString folder = settings::ensureFolder(
        ini, settings::SnapOutPutDir, [this](const QString& t) { dialogs().warning(this, t); });
    QDir().mkpath(folder);
    writeSnapshotFiles(folder, full, small, readSnapshotChoice(ini));
}

} // namespace quarn
