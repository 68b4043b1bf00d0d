#include "ui/conversion/WinProgress.h"

#include "conversion/Snapshot.h"
#include "preview/PictureFit.h"

#include "conversion/BatchService.h"
#include "conversion/Texts.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "ui/widgets/Dialogs.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/TabOrder.h"
#include "ui/widgets/WindowFit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace quarn {

namespace {

const QColor SkyBlue(0xA6, 0xCA, 0xF0);
const QSize PreviewBox(389, 210);

const char* const Advertisements[] = {
    QT_TRANSLATE_NOOP("quarn::TfrmProgress",
                      "Tip: trim, crop and watermark each file before you press Start."),
    QT_TRANSLATE_NOOP("quarn::TfrmProgress",
                      "Tip: the snapshot button saves the picture you see right now."),
    QT_TRANSLATE_NOOP("quarn::TfrmProgress", "Tip: tick \"Open the output folder after "
                                             "conversion\" to find your files at once."),
};

// A figure that changes while the batch runs: shortened in the middle when the fixed window
// has no room for it, whole in its tool tip.
QLabel* valueLabel(QWidget* parent) {
    return new ElidedLabel(parent);
}

QLabel* caption(QWidget* parent, const char* text) {
    return new QLabel(QCoreApplication::translate("quarn::TfrmProgress", text), parent);
}

} // namespace

const QString TfrmProgress::StopQuestion =
    QStringLiteral(QT_TR_NOOP("Stop converting? The file being converted is discarded."));

const QString TfrmProgress::MeasuringText = QStringLiteral(QT_TR_NOOP("Measuring loudness \u2026"));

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

TfrmProgress::TfrmProgress(BatchService& batch, const QImage& preview, IniFile settings,
                           QWidget* parent)
    : QDialog(parent), m_batch(batch), m_preview(preview), m_settings(std::move(settings)) {
    setObjectName(QStringLiteral("TfrmProgress"));
    setWindowTitle(tr("Progress"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // The box above the picture: the batch's figures on top, a rotating tip below.
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("pnlFigures"));
    box->setFrameShape(QFrame::StyledPanel);
    m_lblSpeed = valueLabel(box);
    m_lblSpeed->setObjectName(QStringLiteral("lblSpeed"));
    m_lblRemaining = valueLabel(box);
    m_lblRemaining->setObjectName(QStringLiteral("lblRemaining"));
    m_lblAd = new QLabel(box);
    m_lblAd->setWordWrap(true);
    m_lblAd->setAlignment(Qt::AlignCenter);
    m_lblAd->setText(tr(Advertisements[0]));
    auto* figures = new QVBoxLayout(box);
    figures->setContentsMargins(8, 4, 8, 4);
    figures->setSpacing(2);
    figures->addWidget(m_lblSpeed);
    figures->addWidget(m_lblRemaining);
    figures->addWidget(m_lblAd, 1);

    m_imgPreview = new QLabel(this);
    m_imgPreview->setObjectName(QStringLiteral("imgPreview"));
    // The picture's box as drawn; a small screen with a large font takes it down to half.
    m_imgPreview->setPixmap(QPixmap::fromImage(fittedPicture(QImage(), PreviewBox)));
    m_imgPreview->setMinimumSize(PreviewBox / 2);
    m_imgPreview->setAlignment(Qt::AlignCenter);

    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(8);
    facts->setVerticalSpacing(2);
    facts->addWidget(caption(this, QT_TR_NOOP("Current Time:")), 0, 0);
    facts->addWidget(caption(this, QT_TR_NOOP("Length:")), 1, 0);
    facts->addWidget(caption(this, QT_TR_NOOP("File Size:")), 0, 2);
    facts->addWidget(caption(this, QT_TR_NOOP("Progress:")), 1, 2);
    facts->addWidget(caption(this, QT_TR_NOOP("File:")), 2, 0);
    m_lblTime = valueLabel(this);
    m_lblLength = valueLabel(this);
    m_lblSize = valueLabel(this);
    m_lblProgress = valueLabel(this);
    m_lblOutput = valueLabel(this);
    facts->addWidget(m_lblTime, 0, 1);
    facts->addWidget(m_lblLength, 1, 1);
    facts->addWidget(m_lblSize, 0, 3);
    facts->addWidget(m_lblProgress, 1, 3);
    facts->addWidget(m_lblOutput, 2, 1, 1, 3);
    facts->setColumnStretch(1, 1);
    facts->setColumnStretch(3, 1);

    m_progbarFile = new QProgressBar(this);
    m_progbarFile->setObjectName(QStringLiteral("progbarFile"));
    m_progbarFile->setRange(0, 100);
    m_progbarFile->setTextVisible(true);

    m_ckShutDown = new QCheckBox(tr("Shut down computer after conversion"), this);
    m_ckShutDown->setObjectName(QStringLiteral("ckShutDown"));
    m_ckOpen = new QCheckBox(tr("Open the output folder after conversion"), this);
    m_ckOpen->setObjectName(QStringLiteral("ckOpen"));

    m_imgbtnSnap = new QToolButton(this);
    m_imgbtnSnap->setObjectName(QStringLiteral("imgbtnSnap"));
    m_imgbtnSnap->setMinimumSize(47, 41);
    m_imgbtnSnap->setToolTip(tr("Save snapshot picture"));
    m_imgbtnSnap->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_imgbtnSnap->setIconSize(QSize(28, 28));

    m_btnPause = new QPushButton(tr("Pause"), this);
    m_btnResume = new QPushButton(tr("Resume"), this);
    m_btnCancel = new QPushButton(tr("Cancel"), this);
    m_btnPause->setObjectName(QStringLiteral("btnPause"));
    m_btnResume->setObjectName(QStringLiteral("btnResume"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addSpacing(20);
    buttons->addWidget(m_imgbtnSnap);
    buttons->addStretch(1);
    for (QPushButton* b : {m_btnPause, m_btnResume, m_btnCancel}) {
        b->setMinimumWidth(80);
        buttons->addWidget(b);
    }
    buttons->addSpacing(20);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 16, 26, 8);
    layout->setSpacing(4);
    layout->addWidget(box, 1);
    layout->addSpacing(4);
    layout->addWidget(m_imgPreview, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addLayout(facts);
    layout->addWidget(m_progbarFile);
    layout->addWidget(m_ckShutDown);
    layout->addWidget(m_ckOpen);
    layout->addLayout(buttons);

    connect(m_imgbtnSnap, &QToolButton::clicked, this,
            [this] { guarded([this] { saveSnapshot(); }); });

    // The focus goes from Pause to Resume and back, so the next key press meets the button
    // that undoes the last one, never Cancel.
    connect(m_btnPause, &QPushButton::clicked, this, [this] {
        m_batch.pause();
        handFocusOver(m_btnPause, m_btnResume);
        // The speed says so; the time left stays as it was until the batch goes on.
        m_paused = true;
        m_lblSpeed->setText(tr("Paused"));
    });
    connect(m_btnResume, &QPushButton::clicked, this, [this] {
        m_batch.resume();
        handFocusOver(m_btnResume, m_btnPause);
        m_paused = false;
        m_lblSpeed->clear();
    });
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmProgress::askToStop);

    m_imgbtnSnap->setAccessibleName(m_imgbtnSnap->toolTip());
    m_progbarFile->setAccessibleName(tr("Progress"));
    // The keyboard's order: the batch's buttons first, then the snapshot and the choices.
    m_imgbtnSnap->setFocusPolicy(Qt::StrongFocus);
    setTabSequence({m_btnPause, m_btnResume, m_btnCancel, m_imgbtnSnap, m_ckShutDown, m_ckOpen});

    m_previewTimer.setInterval(100);
    connect(&m_previewTimer, &QTimer::timeout, this, &TfrmProgress::refreshPreview);
    m_adTimer.setInterval(10000);
    connect(&m_adTimer, &QTimer::timeout, this, [this] {
        m_adIndex = (m_adIndex + 1) % int(std::size(Advertisements));
        m_lblAd->setText(tr(Advertisements[m_adIndex]));
    });
}

void TfrmProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    for (QLabel* l : {m_lblTime, m_lblLength, m_lblSize, m_lblProgress, m_lblOutput, m_lblSpeed,
                      m_lblRemaining}) {
        l->clear();
    }
    fitWindow(this, QSize(444, 485), WindowResize::Fixed);
    if (parentWidget()) {
        move(parentWidget()->geometry().center() - rect().center());
    }
    m_closing = false;
    m_paused = false;
    m_ckOpen->setChecked(true);
    m_btnPause->setEnabled(true);
    m_btnResume->setEnabled(false);
    m_btnPause->setFocus(Qt::OtherFocusReason);
    showPicture(QImage());
    m_progbarFile->setValue(0);
    showMeasuring(false);
    m_previewTimer.start();
    m_adTimer.start();
}

void TfrmProgress::refreshPreview() {
    if (m_preview.width() > 0 && m_preview.height() > 0) {
        showPicture(m_preview);
    }
}

void TfrmProgress::showPicture(const QImage& picture) {
    // Drawn at the screen's density, so it stays sharp on a scaled screen.
    const qreal density = m_imgPreview->devicePixelRatioF();
    QPixmap shown = QPixmap::fromImage(fittedPicture(picture, m_imgPreview->size() * density));
    shown.setDevicePixelRatio(density);
    m_imgPreview->setPixmap(shown);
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
    m_lblSpeed->setText(tr("Speed: ") + speedText(estimate.speed));
    QStringList parts;
    if (estimate.taskRemaining >= 0) {
        parts << remainingText(estimate.taskRemaining) + tr(" for this file");
    }
    if (estimate.batchRemaining >= 0) {
        parts << remainingText(estimate.batchRemaining) + tr(" for all files");
    }
    m_lblRemaining->setText(parts.isEmpty() ? QString() : tr("Time left: ") + parts.join(", "));
}

void TfrmProgress::showMeasuring(bool measuring) {
    // The bar's own figure stays: the measuring pass counts as the file's first percents.
    m_progbarFile->setFormat(measuring
                                 ? tr(MeasuringText.toUtf8().constData()) + QStringLiteral(" %p%")
                                 : QStringLiteral("%p%"));
}

bool TfrmProgress::confirmStop() {
    return dialogs().question(this, tr("Warning"), tr(StopQuestion.toUtf8().constData()));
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
    m_batch.stop(false);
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
    IniFile& ini = m_settings;
    QString folder = settings::ensureFolder(
        ini, settings::SnapOutPutDir, [this](const QString& t) { dialogs().warning(this, t); });
    QDir().mkpath(folder);
    writeSnapshotFiles(folder, full, small, readSnapshotChoice(ini));
}

} // namespace quarn
