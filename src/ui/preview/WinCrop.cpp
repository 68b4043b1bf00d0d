#include "ui/preview/WinCrop.h"

#include "conversion/TlvFilesRecord.h"
#include "media/Libraries.h"
#include "media/TAVProbe.h"
#include "preview/AutoCrop.h"
#include "preview/PictureFit.h"
#include "preview/PreviewTexts.h"
#include "ui/preview/RectTracker.h"
#include "ui/widgets/FrameSurface.h"
#include "ui/widgets/SeekBar.h"
#include "ui/widgets/WindowFit.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include <cmath>
#include <exception>

namespace quarn {

namespace {

const QColor SkyBlue(166, 202, 240);
const QColor CommittedCropColour(0, 128, 0);
constexpr int TimerInterval = 100; // ms between repaints of the preview picture

// The preview picture: sky blue, with the last processed frame fitted into it.
class TCropPicture : public QWidget {
public:
    explicit TCropPicture(QWidget* parent) : QWidget(parent) {}

    void setPicture(const QImage& picture) {
        m_picture = picture;
        update();
    }
    // The shape the frames are shown with (sample aspect included); empty: their own.
    void setShape(QSize shape) {
        m_shape = shape;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), SkyBlue);
        const QRect target = fittedRect(m_shape.isEmpty() ? m_picture.size() : m_shape, rect());
        if (!target.isEmpty()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, m_picture);
        }
        paintFocusFrame(p, *this);
    }

private:
    QImage m_picture;
    QSize m_shape;
};

// A margin's spin edit: steps by 1 with the arrows and keys, typing disabled.
// Counts the source's pixels; a step goes to the next preview pixel (`stepped`), and a typed
// number counts when Return or Tab takes it.
class TMarginSpin : public QSpinBox {
public:
    explicit TMarginSpin(QWidget* parent) : QSpinBox(parent) {
        setRange(0, 99999);
        setSuffix(QCoreApplication::translate("quarn::TfrmCrop", " px"));
        setKeyboardTracking(false);
    }
    std::function<int(int shown, int steps)> stepped;

    void stepBy(int steps) override {
        if (stepped) {
            setValue(stepped(value(), steps));
        } else {
            QSpinBox::stepBy(steps);
        }
    }
};

QLabel* label(QWidget* parent, const QString& text) {
    return new QLabel(text, parent);
}

} // namespace

QString cropSourceNameText(const QString& path) {
    if (path.size() < 51) {
        return path;
    }
    const QString suffix = QFileInfo(path).suffix();
    return path.left(44) + QStringLiteral("..") +
           (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix) + QStringLiteral("  ");
}

TfrmCrop::TfrmCrop(TlvFilesRecord* job, QWidget* parent) : QDialog(parent), m_job(job) {
    setObjectName(QStringLiteral("frmCrop"));
    setWindowTitle(tr("Crop"));
    buildControls();
    // The crop arithmetic works on the picture's fixed box: the window keeps its size.
    fitWindow(this, QSize(615, 435), WindowResize::Fixed);

    // The hook only reads what is fixed here and in onShow before the player starts.
    m_player->setHook(true);
    m_player->setOnHook([this](TFFPlayer*, THookEvent& event) { onHook(event); });
    connect(m_player.get(), &TFFPlayer::OnFileOpen, this, &TfrmCrop::onFileOpen);
    connect(m_player.get(), &TFFPlayer::OnPosition, this,
            [this](qint64 pts) { m_lblPTS->setText(durationText(pts)); });
    connect(m_player.get(), &TFFPlayer::OnState, this, &TfrmCrop::onState);
    m_timer.setInterval(TimerInterval);
    connect(&m_timer, &QTimer::timeout, this, &TfrmCrop::onTimer);

    // A failure shows later as a file that does not open.
    if (!TFFPlayer::LibrariesLoaded()) {
        TFFPlayer::LoadLibraries(codecLibraryFolder());
    }
}

TfrmCrop::~TfrmCrop() {
    closePlayback();
}

void TfrmCrop::buildControls() {
    m_imgPreview = new TCropPicture(this);
    m_imgPreview->setObjectName(QStringLiteral("imgPreview"));
    m_imgPreview->setAccessibleName(tr("Preview"));
    m_imgPreview->setFixedSize(CropPreviewWidth, CropPreviewHeight);

    // Above the picture; its outline inverts whatever the picture shows beneath.
    m_tracker = new TRectTracker(this);
    m_tracker->raise();
    m_tracker->hide();
    connect(m_tracker, &TRectTracker::OnMouseDown, this, [this] { trackerMouseDown(); });
    connect(m_tracker, &TRectTracker::OnMouseMove, this, [this] { trackerMouseMove(); });

    m_controls.emplace(this, "imgbtnPlay", "imgbtnpause");
    connect(m_controls->seekBar(), &TSeekBar::released, this, &TfrmCrop::seekTo);
    connect(m_controls->seekBar(), &QSlider::valueChanged, this, [this](int position) {
        // Keyboard steps seek at once; a mouse drag seeks when it is released.
        if (!m_programSeekBar && !m_controls->seekBar()->isSliderDown()) {
            seekTo(position);
        }
    });

    connect(m_controls->playButton(), &QToolButton::clicked, this, &TfrmCrop::Play);
    connect(m_controls->pauseButton(), &QToolButton::clicked, this, &TfrmCrop::Pause);
    m_controls->handleKeys([this] { return m_player.get(); }, [this] { return m_fileDuration; },
                           {m_imgPreview});
    m_controls->followPosition(*m_player, [this] { return m_fileDuration; });

    auto* facts = new QGridLayout;
    facts->setVerticalSpacing(4);
    facts->setColumnStretch(1, 1);
    facts->addWidget(label(this, tr("Source File:")), 0, 0);
    m_lblSourceName = new ElidedLabel(this);
    facts->addWidget(m_lblSourceName, 0, 1);
    m_lblSourceName->setObjectName(QStringLiteral("lblSourceName"));
    m_lblSourceName->setAccessibleDescription(tr("Source File"));
    facts->addWidget(label(this, tr("Time:")), 1, 0);
    m_lblPTS = new ElidedLabel(this);
    facts->addWidget(m_lblPTS, 1, 1);
    m_lblPTS->setObjectName(QStringLiteral("lblPTS"));
    m_lblPTS->setAccessibleDescription(tr("Time"));
    facts->addWidget(label(this, tr("Length:")), 2, 0);
    m_lblLength = new ElidedLabel(this);
    facts->addWidget(m_lblLength, 2, 1);
    m_lblLength->setObjectName(QStringLiteral("lblLength"));
    m_lblLength->setAccessibleDescription(tr("Length"));

    auto* pages = new QTabWidget(this);
    auto* page = new QWidget;
    pages->addTab(page, tr("Crop"));
    auto* group = new QGroupBox(tr("Crop Size"), page);
    auto* spinGrid = new QGridLayout(group);
    spinGrid->setContentsMargins(16, 10, 16, 10);
    spinGrid->setVerticalSpacing(10);
    spinGrid->setColumnStretch(1, 1);
    struct Spin {
        QSpinBox** box;
        const char* name;
        const char* caption;
    };
    const Spin spins[] = {{&m_spedUp, "spedUp", QT_TR_NOOP("Up")},
                          {&m_spedDown, "spedDown", QT_TR_NOOP("Down")},
                          {&m_spedLeft, "spedLeft", QT_TR_NOOP("Left")},
                          {&m_spedRight, "spedRight", QT_TR_NOOP("Right")}};
    int row = 0;
    for (const Spin& s : spins) {
        QLabel* caption = label(group, tr(s.caption));
        auto* box = new TMarginSpin(group);
        box->setObjectName(QLatin1String(s.name));
        box->setAccessibleName(tr(s.caption));
        box->setMinimumWidth(90);
        caption->setBuddy(box);
        spinGrid->addWidget(caption, row, 0);
        spinGrid->addWidget(box, row, 1);
        connect(box, &QSpinBox::valueChanged, this, [this, box] { marginChanged(box); });
        const bool vertical = s.box == &m_spedUp || s.box == &m_spedDown;
        box->stepped = [this, vertical](int shown, int steps) {
            return vertical ? cropSourceStepped(shown, steps, m_image.height(), m_source.height())
                            : cropSourceStepped(shown, steps, m_image.width(), m_source.width());
        };
        *s.box = box;
        ++row;
    }
    m_btnReset = new QPushButton(tr("Reset"), page);
    m_btnReset->setObjectName(QStringLiteral("btnReset"));
    m_btnReset->setMinimumWidth(80);
    m_btnDefault = new QPushButton(tr("&Default"), page);
    m_btnDefault->setObjectName(QStringLiteral("btnDefault"));
    m_btnDefault->setMinimumWidth(80);
    auto* pageButtons = new QHBoxLayout;
    pageButtons->addWidget(m_btnReset);
    pageButtons->addWidget(m_btnDefault);
    // Finds the black bars of a letterboxed or pillarboxed film and puts them on the tracker.
    m_btnDetect = new QPushButton(tr("De&tect"), page);
    m_btnDetect->setObjectName(QStringLiteral("btnDetect"));
    m_btnDetect->setAccessibleName(tr("Detect"));
    m_btnDetect->setAccessibleDescription(tr("Find the black bars around the picture"));
    m_btnDetect->setMinimumWidth(80);
    auto* detectRow = new QHBoxLayout;
    detectRow->addWidget(m_btnDetect);
    detectRow->addStretch(1);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(8, 8, 8, 8);
    pageLayout->setSpacing(10);
    pageLayout->addWidget(group);
    pageLayout->addLayout(pageButtons);
    pageLayout->addLayout(detectRow);
    pageLayout->addStretch(1);
    connect(m_btnReset, &QPushButton::clicked, this, &TfrmCrop::Reset);
    connect(m_btnDefault, &QPushButton::clicked, this, &TfrmCrop::Reset);
    connect(m_btnDetect, &QPushButton::clicked, this, &TfrmCrop::Detect);

    m_btnOk = new QPushButton(tr("Ok"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setMinimumWidth(75);
    m_btnOk->setDefault(true);
    m_btnCancel = new QPushButton(tr("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setMinimumWidth(75);
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmCrop::commit);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setMarginsEnabled(false);

    // The picture sits at the window's corner, in its fixed box (the tracker is placed over it
    // in window coordinates); its player and facts below, the crop page on the right.
    QHBoxLayout* buttons = m_controls->buttonRow();
    buttons->addStretch(1);
    auto* player = new QVBoxLayout;
    player->setSpacing(4);
    player->addWidget(m_imgPreview, 0, Qt::AlignLeft | Qt::AlignTop);
    // As wide as the picture: one step of the bar per pixel of the picture's width.
    m_controls->seekBar()->setFixedWidth(CropPreviewWidth);
    player->addWidget(m_controls->seekBar());
    player->addLayout(buttons);
    player->addLayout(facts);
    player->addStretch(1);
    auto* closing = new QHBoxLayout;
    closing->addStretch(1);
    closing->addWidget(m_btnOk);
    closing->addWidget(m_btnCancel);
    auto* side = new QVBoxLayout;
    side->addWidget(pages, 1);
    side->addSpacing(6);
    side->addLayout(closing);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(10);
    layout->addLayout(player);
    layout->addLayout(side, 1);
}

void TfrmCrop::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        onShow();
    }
}

void TfrmCrop::onShow() {
    m_lblSourceName->clear();
    m_lblPTS->clear();
    m_lblLength->clear();
    m_playbackPaused = true;
    m_playbackEnded = true;
    if (m_job == nullptr) {
        m_controls->playButton()->setEnabled(false);
        m_controls->pauseButton()->setEnabled(false);
        return;
    }
    // Fixed before the first frame can reach the hook.
    m_edits = *m_job;
    m_committed = {m_job->CropTop, m_job->CropBottom, m_job->CropLeft, m_job->CropRight};

    m_opened = m_player->Open(m_job->SourceFile, nullptr, 0);
    if (!m_opened) {
        // Nothing is known of the picture: no tracker, no margins, and OK leaves the job alone.
        m_controls->playButton()->setEnabled(false);
        m_controls->pauseButton()->setEnabled(false);
        return;
    }
    m_playbackPaused = false;
    m_playbackEnded = false;
    m_controls->showPlaying(true);
    m_timer.start();

    TAVProbe& probe = m_player->Probe();
    m_hasVideo = probe.VideoStreamCount() >= 1;
    if (m_hasVideo) {
        const TVideoStreamInfo video = probe.VideoStreamInfo(probe.DefaultVideoStream());
        m_source = QSize(std::max(video.Width, 0), std::max(video.Height, 0));
        // The frame as it is meant to be seen: its height, and the width its display aspect
        // gives (non-square pixels widen or narrow it). The margins map to the source per axis.
        QSize shown = m_source;
        if (video.DisplayAspectNum > 0 && video.DisplayAspectDen > 0) {
            shown.setWidth(int(std::lround(double(m_source.height()) * video.DisplayAspectNum /
                                           video.DisplayAspectDen)));
        }
        // The player shows the picture upright, and the margins are measured on it.
        if (video.Sideways) {
            m_source.transpose();
            shown.transpose();
        }
        static_cast<TCropPicture*>(m_imgPreview)->setShape(shown);
        // From the probe's frame size: the first frame may not be decoded yet.
        m_image = cropImageRect(shown, m_imgPreview->geometry());
    }
    if (m_image.isEmpty()) {
        showMargins({});
    } else {
        const TCropMargins stored{m_job->PreviewCropTop, m_job->PreviewCropBottom,
                                  m_job->PreviewCropLeft, m_job->PreviewCropRight};
        showMargins(stored);
        m_tracker->setGeometry(cropTrackerBounds(m_image, stored));
        m_anchor = m_tracker->pos();
        setMarginsEnabled(true);
    }

    m_lblSourceName->setText(cropSourceNameText(m_job->SourceFile));
    m_lblLength->setText(fileInfoDurationText(probe.FileStreamInfo().Duration));
    m_tracker->update();
}

void TfrmCrop::onFileOpen(TFileOpenEvent* event) {
    m_fileDuration = event->ADuration;
    m_lblPTS->setText(QStringLiteral("0.0"));
    m_programSeekBar = true;
    m_controls->showOpened(event->ADuration);
    m_programSeekBar = false;
}

void TfrmCrop::onState(TPlayState state) {
    if (state == TPlayState::psPause) {
        m_playbackPaused = true;
        m_playbackEnded = false;
        m_controls->showPlaying(false);
    } else if (state == TPlayState::psEnd) {
        m_controls->showPlaying(false);
        m_playbackEnded = true;
        // Rest on the first frame; its psPause report follows.
        m_player->Seek(TFFPlayer::SeekExact, 0);
        m_player->Pause();
    }
}

void TfrmCrop::onHook(THookEvent& event) {
    // Every frame the player shows is handed over, also the one a seek while paused lands on.
    if (event.ABitmap == nullptr || event.ABitmap->isNull()) {
        return;
    }
    QImage& frame = *event.ABitmap;
    try {
        ApplyJobEdits(
            FramePicture{frame.bits(), frame.width(), frame.height(), int(frame.bytesPerLine())},
            m_edits);
    } catch (const std::exception&) {
        // An unreadable watermark image: the frame stays as decoded, as in the conversion.
    }
    {
        QPainter p(&frame);
        p.setPen(QPen(CommittedCropColour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(
            QPoint(m_committed.Left, m_committed.Up),
            QPoint(frame.width() - m_committed.Right - 1, frame.height() - m_committed.Down - 1)));
    }
    // The deep copy is made outside the lock; the lock only guards the hand-over.
    QImage copy = frame.copy();
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        m_frameCopy.swap(copy);
    }
    ++m_handedOver;
    // `copy` now holds the previous frame; it is released here, outside the lock.
}

QImage TfrmCrop::frameCopy() const {
    std::lock_guard<std::mutex> lock(m_frameMutex);
    return m_frameCopy;
}

void TfrmCrop::onTimer() {
    static_cast<TCropPicture*>(m_imgPreview)->setPicture(frameCopy());
}

void TfrmCrop::Play() {
    if (m_playbackPaused) {
        m_player->Resume();
        m_playbackPaused = false;
        m_playbackEnded = false;
        m_controls->showPlaying(true);
    } else if (m_playbackEnded && m_job != nullptr) {
        if (m_player->Open(m_job->SourceFile, nullptr, 0)) {
            m_playbackPaused = false;
            m_playbackEnded = false;
            m_controls->showPlaying(true);
        } else {
            m_controls->playButton()->setEnabled(false);
            m_controls->pauseButton()->setEnabled(false);
        }
    }
}

void TfrmCrop::Pause() {
    m_playbackPaused = true;
    m_playbackEnded = false;
    m_player->Pause();
    m_controls->showPlaying(false);
}

void TfrmCrop::seekTo(int position) {
    const int range = m_controls->seekBar()->maximum() - m_controls->seekBar()->minimum();
    if (range <= 0 || m_fileDuration * position / range <= 0) {
        return;
    }
    m_player->Seek(TFFPlayer::SeekExact, TSeekBar::positionToTime(position, range, m_fileDuration));
}

void TfrmCrop::trackerMouseDown() {
    m_tracker->update();
    m_anchor = m_tracker->pos();
}

void TfrmCrop::trackerMouseMove() {
    if (m_image.isEmpty()) {
        return;
    }
    m_syncing = true;
    const TCropDrag d =
        cropAfterDrag(m_tracker->geometry(), m_image, m_anchor, m_last.Left, m_tracker->dragMode());
    if (d.bounds != m_tracker->geometry()) {
        m_tracker->setGeometry(d.bounds);
    }
    showMargins(d.margins);
    m_syncing = false;
}

void TfrmCrop::marginChanged(QSpinBox* changed) {
    if (m_syncing || m_image.isEmpty()) {
        return;
    }
    const bool vertical = changed == m_spedUp || changed == m_spedDown;
    const bool lead = changed == m_spedUp || changed == m_spedLeft;
    int& lastLead = vertical ? m_last.Up : m_last.Left;
    int& lastTrail = vertical ? m_last.Down : m_last.Right;
    const int imageSize = vertical ? m_image.height() : m_image.width();
    // The boxes count the source's pixels; the tracker moves in the preview's.
    const int wanted = cropPreviewMargin(changed->value(), imageSize,
                                         vertical ? m_source.height() : m_source.width());
    const QRect g = m_tracker->geometry();
    const TMarginStep step =
        cropMarginStep(vertical ? g.height() : g.width(), lead ? lastLead : lastTrail, wanted, lead,
                       lead ? wanted : lastLead, lead ? lastTrail : wanted,
                       vertical ? m_image.top() : m_image.left(), imageSize);
    (lead ? lastLead : lastTrail) = step.value;
    if (!step.refused) {
        if (vertical) {
            m_tracker->setGeometry(g.left(), step.start, g.width(), step.size);
            m_anchor.setY(m_image.top() + lastLead);
        } else {
            m_tracker->setGeometry(step.start, g.top(), step.size, g.height());
            m_anchor.setX(m_image.left() + lastLead);
        }
    }
    // The box shows the source margin the accepted step stores.
    showMargins(m_last);
}

void TfrmCrop::Reset() {
    showMargins({});
    m_detected.reset();
    if (!m_image.isEmpty()) {
        m_tracker->setGeometry(m_image);
        m_anchor = m_image.topLeft();
    }
}

void TfrmCrop::Detect() {
    if (m_image.isEmpty() || m_closed || m_detecting.joinable()) {
        return;
    }
    m_btnDetect->setEnabled(false);
    setCursor(Qt::BusyCursor);
    const QString file = m_job->SourceFile;
    m_detecting = std::thread([this, file] {
        TCropMargins bars;
        try {
            const std::unique_ptr<TAVProbe> probe = engine().createProbe();
            if (probe->LoadFile(file)) {
                bars = detectCropBars(probe->SampleFrames(AutoCropSamples, &m_stopDetecting));
            }
        } catch (const std::exception&) {
            // No engine: nothing found, the tracker stays where it is.
        }
        QMetaObject::invokeMethod(
            this, [this, bars] { showDetected(bars); }, Qt::QueuedConnection);
    });
}

void TfrmCrop::showDetected(const TCropMargins& bars) {
    if (m_detecting.joinable()) {
        m_detecting.join();
    }
    unsetCursor();
    if (m_closed) {
        return;
    }
    m_btnDetect->setEnabled(true);
    const TCropMargins shown = cropPreviewMargins(bars, m_image.size(), m_source);
    showMargins(shown);
    // The boxes show the bars as found, which OK stores while the margins stay as they are.
    const bool syncing = std::exchange(m_syncing, true);
    m_spedUp->setValue(bars.Up);
    m_spedDown->setValue(bars.Down);
    m_spedLeft->setValue(bars.Left);
    m_spedRight->setValue(bars.Right);
    m_syncing = syncing;
    m_tracker->setGeometry(cropTrackerBounds(m_image, shown));
    m_anchor = m_tracker->pos();
    m_detected = TCropCommit{shown, bars};
}

void TfrmCrop::stopDetecting() {
    m_stopDetecting = true;
    if (m_detecting.joinable()) {
        m_detecting.join();
    }
}

TCropMargins TfrmCrop::shownMargins() const {
    return m_last;
}

TCropMargins TfrmCrop::shownSourceMargins() const {
    return {m_spedUp->value(), m_spedDown->value(), m_spedLeft->value(), m_spedRight->value()};
}

void TfrmCrop::showMargins(const TCropMargins& m) {
    m_last = m;
    const bool syncing = m_syncing;
    m_syncing = true;
    const auto source = [this](int preview, bool vertical) {
        const int image = vertical ? m_image.height() : m_image.width();
        const int frame = vertical ? m_source.height() : m_source.width();
        return image > 0 && frame > 0 ? cropSourceMargin(preview, image, frame) : preview;
    };
    m_spedUp->setValue(source(m.Up, true));
    m_spedDown->setValue(source(m.Down, true));
    m_spedLeft->setValue(source(m.Left, false));
    m_spedRight->setValue(source(m.Right, false));
    m_syncing = syncing;
}

void TfrmCrop::setMarginsEnabled(bool enabled) {
    for (QWidget* w : {static_cast<QWidget*>(m_spedUp), static_cast<QWidget*>(m_spedDown),
                       static_cast<QWidget*>(m_spedLeft), static_cast<QWidget*>(m_spedRight),
                       static_cast<QWidget*>(m_btnReset), static_cast<QWidget*>(m_btnDefault),
                       static_cast<QWidget*>(m_btnDetect)}) {
        w->setEnabled(enabled);
    }
    m_tracker->setVisible(enabled);
    m_tracker->setEnabled(enabled);
}

void TfrmCrop::commit() {
    const std::optional<TCropCommit> c =
        cropCommit(m_opened, m_hasVideo, shownMargins(), m_image.size(), m_source, m_detected);
    if (!c || m_job == nullptr) {
        // Nothing known to scale by: the job stays as it was.
        reject();
        return;
    }
    m_job->PreviewCropTop = c->preview.Up;
    m_job->PreviewCropBottom = c->preview.Down;
    m_job->PreviewCropLeft = c->preview.Left;
    m_job->PreviewCropRight = c->preview.Right;
    m_job->CropTop = c->source.Up;
    m_job->CropBottom = c->source.Down;
    m_job->CropLeft = c->source.Left;
    m_job->CropRight = c->source.Right;
    accept();
}

void TfrmCrop::done(int result) {
    closePlayback();
    QDialog::done(result);
}

void TfrmCrop::closePlayback() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    stopDetecting();
    m_playbackEnded = true;
    m_timer.stop();
    disconnect(m_player.get(), &TFFPlayer::OnPosition, this, nullptr);
    m_player->setHook(false);
    // Stop joins the playback threads: no hook call is under way or will come after it.
    m_player->Stop(true);
    m_player->setOnHook(nullptr);
    std::lock_guard<std::mutex> lock(m_frameMutex);
    m_frameCopy = QImage();
}

} // namespace quarn
