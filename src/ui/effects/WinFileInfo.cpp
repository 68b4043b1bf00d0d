#include "ui/effects/WinFileInfo.h"

#include "media/Engine.h"
#include "media/TAVProbe.h"
#include "media/TrackChoice.h"
#include "preview/PreviewTexts.h"
#include "ui/widgets/ReadOnlyField.h"
#include "ui/widgets/WindowFit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolTip>
#include <QVBoxLayout>

namespace quarn {

namespace {

// The role of a track item that tells a sound track (true) from a subtitle track.
constexpr int SoundRole = Qt::UserRole;

// A count the probe could not answer (-1) is shown as an empty field, not as "-1".
QString countText(int64_t value) {
    return value >= 0 ? QString::number(value) : QString();
}

// A container such as Matroska keeps no bit rate for its streams.
QString bitRateText(int64_t value) {
    return value > 0 ? QString::number(value)
                     : QCoreApplication::translate("quarn::WinFileInfo", "not stored");
}

} // namespace

TfrmFileInfo::TfrmFileInfo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmFileInfo"));
    setWindowTitle(tr("File infomation"));
    m_lblSourceName = new ElidedLabel(this);
    m_lblSourceName->setObjectName(QStringLiteral("lblSourceName"));
    m_lblFileLength = new ElidedLabel(this);
    m_lblFileLength->setObjectName(QStringLiteral("lblFileLength"));
    m_edtFormat = makeField("edtFormat", tr("File format"));
    m_edtResloution = makeField("edtResloution", tr("Video resolution"));
    m_edtBitRate = makeField("edtBitRate", tr("Video bit rate"));
    m_edtFrameRate = makeField("edtFrameRate", tr("Video frame rate"));
    m_edtTotalFrame = makeField("edtTotalFrame", tr("Video total frames"));
    m_edtAudioForamt = makeField("edtAudioForamt", tr("Sound format"));
    m_edtAudioBitRate = makeField("edtAudioBitRate", tr("Sound bit rate"));
    m_edtSampleRate = makeField("edtSampleRate", tr("Sound sample rate"));
    m_edtChannel = makeField("edtChannel", tr("Sound channels"));
    m_lstTracks = new QListWidget(this);
    m_lstTracks->setObjectName(QStringLiteral("lstTracks"));
    m_lstTracks->setAccessibleName(tr("Tracks to convert"));
    // A few rows at the least; it scrolls through more.
    m_lstTracks->setMinimumHeight(m_lstTracks->fontMetrics().height() * 3);
    connect(m_lstTracks, &QListWidget::itemChanged, this, &TfrmFileInfo::keepOneSoundTrack);
    m_cmbBurnSubtitle = new FittingComboBox(this);
    m_cmbBurnSubtitle->setObjectName(QStringLiteral("cmbBurnSubtitle"));
    m_cmbBurnSubtitle->setAccessibleName(tr("Subtitle drawn into the picture"));
    m_cmbBurnSubtitle->setMinimumContentsLength(12);
    connect(m_cmbBurnSubtitle, &QComboBox::activated, this, [this] { m_burnChosen = true; });
    m_btnOk = new QPushButton(tr("&Ok"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setDefault(true);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* file = new QFormLayout;
    file->addRow(new QLabel(tr("File Name:"), this), m_lblSourceName);
    file->addRow(new QLabel(tr("Duration:"), this), m_lblFileLength);

    auto* video = new QGroupBox(tr("Video "), this);
    auto* videoForm = new QFormLayout(video);
    videoForm->addRow(tr("Format:"), m_edtFormat);
    videoForm->addRow(tr("Resloution:"), m_edtResloution);
    videoForm->addRow(tr("Bit Rate:"), m_edtBitRate);
    videoForm->addRow(tr("Frame Rate:"), m_edtFrameRate);
    videoForm->addRow(tr("Total Frame:"), m_edtTotalFrame);

    auto* audio = new QGroupBox(tr("Audio"), this);
    auto* audioForm = new QFormLayout(audio);
    audioForm->addRow(tr("Format:"), m_edtAudioForamt);
    audioForm->addRow(tr("Bit Rate:"), m_edtAudioBitRate);
    audioForm->addRow(tr("Sample Rate:"), m_edtSampleRate);
    audioForm->addRow(tr("Channel:"), m_edtChannel);

    auto* tracks = new QGroupBox(tr("&Tracks to convert"), this);
    auto* tracksLayout = new QVBoxLayout(tracks);
    tracksLayout->addWidget(m_lstTracks);
    auto* burnLabel = new QLabel(tr("&Draw into the picture:"), this);
    burnLabel->setBuddy(m_cmbBurnSubtitle);
    auto* burnRow = new QHBoxLayout;
    burnRow->addWidget(burnLabel);
    burnRow->addWidget(m_cmbBurnSubtitle, 1);
    tracksLayout->addLayout(burnRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);

    auto* layout = new QVBoxLayout(this);
    // Video and sound side by side: the window stays low enough for a small screen.
    auto* streams = new QHBoxLayout;
    streams->addWidget(video, 1);
    streams->addWidget(audio, 1, Qt::AlignTop);
    layout->addLayout(file);
    layout->addLayout(streams);
    layout->addWidget(tracks, 1);
    layout->addLayout(buttons);
    fitWindow(this, QSize(420, 600), WindowResize::Fixed);
}

QLineEdit* TfrmFileInfo::makeField(const char* name, const QString& accessibleName) {
    auto* edit = new TReadOnlyField(this);
    edit->setObjectName(QString::fromLatin1(name));
    // The form's captions repeat ("Format:", "Bit Rate:"): each field says which it is.
    edit->setAccessibleName(accessibleName);
    // The info-tip background; a style sheet of its own so the skin's sheet does not cover it.
    const QPalette tip = QToolTip::palette();
    edit->setStyleSheet(
        QStringLiteral("QLineEdit { background-color: %1; color: %2; }")
            .arg(tip.color(QPalette::ToolTipBase).name(), tip.color(QPalette::ToolTipText).name()));
    return edit;
}

void TfrmFileInfo::clear() {
    m_lblSourceName->clear();
    m_lblFileLength->clear();
    for (QLineEdit* e :
         {m_edtFormat, m_edtResloution, m_edtBitRate, m_edtFrameRate, m_edtTotalFrame,
          m_edtAudioForamt, m_edtAudioBitRate, m_edtSampleRate, m_edtChannel}) {
        e->clear();
    }
    m_lstTracks->clear();
    m_cmbBurnSubtitle->clear();
    m_cmbBurnSubtitle->addItem(tr("No subtitle"), 0);
    m_burnChosen = false;
}

QList<bool> TfrmFileInfo::ticks(bool audio) const {
    QList<bool> ticked;
    for (int i = 0; i < m_lstTracks->count(); ++i) {
        const QListWidgetItem* item = m_lstTracks->item(i);
        if (item->data(SoundRole).toBool() == audio) {
            ticked << (item->checkState() == Qt::Checked);
        }
    }
    return ticked;
}

QString TfrmFileInfo::audioChoice() const {
    return trackChoiceText(ticks(true), TrackKind::Audio);
}

QString TfrmFileInfo::subtitleChoice() const {
    return trackChoiceText(ticks(false), TrackKind::Subtitle);
}

// The last sound track ticked stays ticked: a conversion without sound is a setting of its own.
void TfrmFileInfo::keepOneSoundTrack(QListWidgetItem* changed) {
    if (changed->data(SoundRole).toBool() && changed->checkState() == Qt::Unchecked &&
        !ticks(true).contains(true)) {
        changed->setCheckState(Qt::Checked);
    }
}

void TfrmFileInfo::fill(const QString& file, const TJobChoices& choices) {
    clear();
    const std::unique_ptr<TAVProbe> owner = engine().createProbe(); // released when this returns
    TAVProbe& probe = *owner;
    if (!probe.LoadFile(file) || probe.StreamCount() <= 0) {
        return;
    }
    m_lblSourceName->setText(fileInfoShortName(file));
    const TFileStreamInfo fileInfo = probe.FileStreamInfo();
    m_lblFileLength->setText(fileInfoDurationText(fileInfo.Duration));
    m_edtFormat->setText(probe.FormatShortName());

    const int videoIndex = probe.DefaultVideoStream();
    if (probe.IsVideoStream(videoIndex)) {
        const TVideoStreamInfo v = probe.VideoStreamInfo(videoIndex);
        if (v.Width > 0 && v.Height > 0) {
            m_edtResloution->setText(QStringLiteral("%1x%2").arg(v.Width).arg(v.Height));
        }
        m_edtBitRate->setText(bitRateText(v.BitRate));
        if (v.FrameRateNum > 0 && v.FrameRateDen > 0) {
            // The real frame rate, "29.97" for NTSC; the frame count follows from the file's
            // duration at that rate, rounded to the nearest frame.
            m_edtFrameRate->setText(
                QString::number(double(v.FrameRateNum) / double(v.FrameRateDen), 'f', 2));
            if (fileInfo.Duration >= 0) {
                const __int128 scaled = __int128(fileInfo.Duration) * v.FrameRateNum;
                const __int128 unit = __int128(v.FrameRateDen) * 1000000;
                m_edtTotalFrame->setText(QString::number(qint64((scaled + unit / 2) / unit)));
            }
        }
    }

    const int audioIndex = probe.DefaultAudioStream();
    if (probe.IsAudioStream(audioIndex)) {
        const TAudioStreamInfo a = probe.AudioStreamInfo(audioIndex);
        m_edtAudioForamt->setText(fileInfoAudioFormat(probe.StreamsText()));
        m_edtAudioBitRate->setText(bitRateText(a.BitRate));
        m_edtSampleRate->setText(countText(a.SampleRate));
        m_edtChannel->setText(countText(a.Channels));
    }

    const QSignalBlocker quiet(m_lstTracks);
    for (const bool audio : {true, false}) {
        const QList<TTrackInfo> tracks = probe.Tracks(audio);
        const QList<bool> ticked =
            tickedTracks(audio ? choices.audioTracks : choices.subtitleTracks,
                         audio ? TrackKind::Audio : TrackKind::Subtitle, int(tracks.size()));
        for (int i = 0; i < tracks.size(); ++i) {
            auto* item = new QListWidgetItem(trackText(tracks[i], audio), m_lstTracks);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(ticked[i] ? Qt::Checked : Qt::Unchecked);
            item->setData(SoundRole, audio);
            if (!audio && tracks[i].IsText) {
                m_cmbBurnSubtitle->addItem(trackText(tracks[i], false), tracks[i].Number);
            }
        }
    }
    // A choice the file cannot honour (no such text subtitle) shows as none.
    m_cmbBurnSubtitle->setCurrentIndex(
        std::max(0, m_cmbBurnSubtitle->findData(choices.burnSubtitle)));
    m_cmbBurnSubtitle->updateGeometry();
}

int TfrmFileInfo::burnChoice() const {
    return m_cmbBurnSubtitle->currentData().toInt();
}

bool TfrmFileInfo::showFor(const QString& file, TJobChoices* choices) {
    fill(file, choices ? *choices : TJobChoices{});
    if (exec() != QDialog::Accepted || !choices) {
        return false;
    }
    // Only a choice the user made replaces the row's: a file that cannot be read now (or that
    // lacks the track) shows "No subtitle" without taking the row's choice away.
    bool changed = false;
    if (m_burnChosen && choices->burnSubtitle != burnChoice()) {
        choices->burnSubtitle = burnChoice();
        changed = true;
    }
    // A choice the ticks say again (all ticked, or the same numbers) stays as written.
    const QList<bool> audioWas =
        tickedTracks(choices->audioTracks, TrackKind::Audio, int(ticks(true).size()));
    const QList<bool> subtitlesWere =
        tickedTracks(choices->subtitleTracks, TrackKind::Subtitle, int(ticks(false).size()));
    if (audioWas == ticks(true) && subtitlesWere == ticks(false)) {
        return changed;
    }
    choices->audioTracks = audioChoice();
    choices->subtitleTracks = subtitleChoice();
    return true;
}

} // namespace quarn
