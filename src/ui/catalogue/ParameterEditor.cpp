#include "ui/catalogue/ParameterEditor.h"

#include "catalogue/LabelTables.h"
#include "catalogue/ProfileRanges.h"
#include "ui/widgets/Dialogs.h"
#include "ui/widgets/ItemDelegates.h"
#include "ui/widgets/WindowFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

#include <QScopeGuard>

#include <algorithm>
#include <climits>

namespace quarn {

namespace {

constexpr int EditableRowHeight = 13;
constexpr int PickRowHeight = 18;

QString indexKey(ListKey key) {
    return indexKeyName(key);
}
QString paraKey(ListKey key) {
    return paraKeyName(key);
}

// A list entry's position compared without regard to letter case; -1 when absent.
int findEntry(const QComboBox* combo, const QString& text) {
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// What an editable combo shows for a value the settings file does not hold.
QString shownWhenMissing(ListKey key) {
    switch (key) {
    case ListKey::VideoSize:
        return QStringLiteral("320x240");
    case ListKey::VideoBitRate:
        return QStringLiteral("768");
    case ListKey::SampleRate:
        return QStringLiteral("44100");
    case ListKey::AudioBitRate:
        return QStringLiteral("96");
    default:
        return QString();
    }
}

bool isDigit(const QString& text) {
    return text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
}

// Keys that produce no character (arrows, Delete, Home, modifiers), the dialog keys and
// shortcuts (Ctrl+A, Ctrl+C, Ctrl+V …) never reach a character filter; they keep their usual
// meaning. A pasted text is checked by the commit step like a typed one.
bool isCharacterKey(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return false;
    default:
        return !event->text().isEmpty();
    }
}

} // namespace

const QString ParameterEditor::FrameSizeInvalid =
    QStringLiteral(QT_TR_NOOP("Frame Size is not a valid value!"));
const QString ParameterEditor::VideoBitRateInvalid =
    QStringLiteral(QT_TR_NOOP("Video BitRate is not a valid value!"));
const QString ParameterEditor::SampleRateInvalid =
    QStringLiteral(QT_TR_NOOP("Audio SampleRate is not a valid value!"));
const QString ParameterEditor::AudioBitRateInvalid =
    QStringLiteral(QT_TR_NOOP("Audio BitRate is not a valid value!"));
const QString ParameterEditor::EnterNumerical =
    QStringLiteral(QT_TR_NOOP("Please enter numerical."));
const QString ParameterEditor::InputErrorCaption = QStringLiteral(QT_TR_NOOP("Input Error!"));
const QString ParameterEditor::KeptPictureHint =
    QStringLiteral(QT_TR_NOOP("Keep original copies the picture as it is: its size, rates, zoom, "
                              "deinterlacing, crop, effects and watermark do not apply."));
const QString ParameterEditor::KeptSoundHint =
    QStringLiteral(QT_TR_NOOP("Keep original copies the sound as it is: its rate, bit rate, "
                              "channels and volume do not apply."));
const QString ParameterEditor::VolumeOnTopHint =
    QStringLiteral(QT_TR_NOOP("The volume applies on top of the loudness: at 100% the sound lands "
                              "on the loudness chosen, above it louder."));
const QString ParameterEditor::LoudnessHint =
    QStringLiteral(QT_TR_NOOP("The sound is measured first and brought to this loudness: -23 LUFS "
                              "(EBU R128) for broadcasts, -16 LUFS for the web, -14 LUFS as "
                              "music streams."));

ParameterEditor::ParameterEditor(QWidget* parent, ProfileStore& profiles)
    : QWidget(parent), m_profiles(profiles) {
    // By the time the button is up, the click it ended has been delivered (a Start has run and
    // made its own check); the check then finds what is left to find.
    m_commitAfterClick.setInterval(10);
    connect(&m_commitAfterClick, &QTimer::timeout, this, [this] {
        if (QGuiApplication::mouseButtons() == Qt::NoButton) {
            m_commitAfterClick.stop();
            commitFrameSize();
        }
    });
    grpbxVideo = new QGroupBox(tr("Video Options"), this);
    grpbxVideo->setObjectName(QStringLiteral("grpbxVideo"));
    grpbxAudio = new QGroupBox(tr("Audio Options"), this);
    grpbxAudio->setObjectName(QStringLiteral("grpbxAudio"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(grpbxVideo);
    layout->addWidget(grpbxAudio);
    for (QGroupBox* g : {grpbxVideo, grpbxAudio}) {
        auto* grid = new QGridLayout(g);
        grid->setContentsMargins(6, 4, 6, 4);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(3);
        // No column stretch: with stretch factors Qt shares a group's width between the box
        // columns by those factors alone, so a column of short entries took half the room of
        // "stereo 2 channels" and that box was shortened at the window's default size. The
        // boxes expand instead, each column first getting what its widest box asks for.
    }

    cmbVideoSize =
        makeCombo(grpbxVideo, QStringLiteral("cmbVideoSize"), tr("Frame Size:"), true, 0, 0);
    cmbVideoEncoder =
        makeCombo(grpbxVideo, QStringLiteral("cmbVideoEncoder"), tr("Encoder:"), false, 0, 2);
    cmbVideoBitRate =
        makeCombo(grpbxVideo, QStringLiteral("cmbVideoBitRate"), tr("BitRate (Kbps):"), true, 1, 0);
    cmbFrameRate =
        makeCombo(grpbxVideo, QStringLiteral("cmbFrameRate"), tr("FrameRate (Fps):"), false, 1, 2);
    cmbZoom = makeCombo(grpbxVideo, QStringLiteral("cmbZoom"), tr("Zoom:"), false, 2, 0);
    cmbDeinterlace =
        makeCombo(grpbxVideo, QStringLiteral("cmbDeinterlace"), tr("Deinterlace:"), false, 2, 2);
    cmbVideoQuality =
        makeCombo(grpbxVideo, QStringLiteral("cmbVideoQuality"), tr("Quality:"), false, 3, 0);
    cmbTargetSize =
        makeCombo(grpbxVideo, QStringLiteral("cmbTargetSize"), tr("Size (MB):"), false, 3, 2);
    cmbSamplerate =
        makeCombo(grpbxAudio, QStringLiteral("cmbSamplerate"), tr("SampleRate (Hz):"), true, 0, 0);
    cmbAudioEncoder =
        makeCombo(grpbxAudio, QStringLiteral("cmbAudioEncoder"), tr("Encoder:"), false, 0, 2);
    cmbAudioBitRate =
        makeCombo(grpbxAudio, QStringLiteral("cmbAudioBitRate"), tr("BitRate (Kbps):"), true, 1, 0);
    cmbChannel = makeCombo(grpbxAudio, QStringLiteral("cmbChannel"), tr("Channel:"), false, 1, 2);
    cmbVolume = makeCombo(grpbxAudio, QStringLiteral("cmbVolume"), tr("Volume:"), false, 2, 2);
    // Under "SampleRate (Hz):", whose caption is wider: the group keeps its width.
    cmbLoudness =
        makeCombo(grpbxAudio, QStringLiteral("cmbLoudness"), tr("Loudness:"), false, 2, 0);
    cmbZoom->addItems(initialZoomEntries());
    cmbZoom->setMaxVisibleItems(cmbZoom->count());
    cmbDeinterlace->addItems(deinterlaceCaptions());
    cmbDeinterlace->setMaxVisibleItems(cmbDeinterlace->count());
    showRateChoices(QString(), QString());
    for (QComboBox* c : {cmbVolume, cmbLoudness}) {
        c->setAccessibleDescription(ownHint(c));
    }

    // Choosing from a list: the index is the chosen entry's.
    connect(cmbVideoSize, &QComboBox::activated, this, &ParameterEditor::commitFrameSizeChoice);
    connect(cmbVideoBitRate, &QComboBox::activated, this, [this](int i) {
        commitNumber(cmbVideoBitRate, ListKey::VideoBitRate, i, cmbVideoBitRate->itemText(i),
                     NumberRule::Whole, VideoBitRateInvalid);
    });
    connect(cmbSamplerate, &QComboBox::activated, this, [this](int i) {
        commitNumber(cmbSamplerate, ListKey::SampleRate, i, cmbSamplerate->itemText(i),
                     NumberRule::Whole, SampleRateInvalid);
    });
    connect(cmbAudioBitRate, &QComboBox::activated, this, [this](int i) {
        commitNumber(cmbAudioBitRate, ListKey::AudioBitRate, i, cmbAudioBitRate->itemText(i),
                     NumberRule::Decimal, AudioBitRateInvalid);
    });
    // Typing: every change of the text is committed, with index -1.
    connect(cmbVideoBitRate->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        commitNumber(cmbVideoBitRate, ListKey::VideoBitRate, -1, t, NumberRule::Whole,
                     VideoBitRateInvalid);
    });
    connect(cmbSamplerate->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        commitNumber(cmbSamplerate, ListKey::SampleRate, -1, t, NumberRule::Whole,
                     SampleRateInvalid);
    });
    connect(cmbAudioBitRate->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        commitNumber(cmbAudioBitRate, ListKey::AudioBitRate, -1, t, NumberRule::Decimal,
                     AudioBitRateInvalid);
    });
    connect(cmbFrameRate, &QComboBox::activated, this, &ParameterEditor::commitFrameRate);
    connect(cmbVideoEncoder, &QComboBox::activated, this, [this] {
        commitEncoder(cmbVideoEncoder, ListKey::VideoEncoder);
        // A quality the new encoder has no scale for goes back to the bit rate.
        if (cmbVideoQuality->currentIndex() > 0 &&
            qualityScaleMax(chosenEncoder(ListKey::VideoEncoder)) < 0) {
            cmbVideoQuality->setCurrentIndex(0);
            commitVideoQuality();
        }
        if (cmbTargetSize->currentIndex() > 0 &&
            !reachesTargetSize(chosenEncoder(ListKey::VideoEncoder))) {
            cmbTargetSize->setCurrentIndex(0);
            commitTargetSize();
        }
        applyKeptState();
    });
    connect(cmbAudioEncoder, &QComboBox::activated, this, [this] {
        commitEncoder(cmbAudioEncoder, ListKey::AudioEncoder);
        applyKeptState();
    });
    connect(cmbChannel, &QComboBox::activated, this,
            [this] { commitEncoder(cmbChannel, ListKey::Channel); });
    connect(cmbVolume, &QComboBox::activated, this,
            [this] { commitEncoder(cmbVolume, ListKey::Volume); });
    connect(cmbZoom, &QComboBox::activated, this, &ParameterEditor::commitZoom);
    connect(cmbDeinterlace, &QComboBox::activated, this, &ParameterEditor::commitDeinterlace);
    // A quality and a target size are two ways to the bit rate: choosing one turns the other
    // off.
    connect(cmbVideoQuality, &QComboBox::activated, this, [this] {
        if (cmbVideoQuality->currentIndex() > 0 && cmbTargetSize->currentIndex() > 0) {
            cmbTargetSize->setCurrentIndex(0);
            commitTargetSize();
        }
        commitVideoQuality();
        applyRateControlState();
    });
    connect(cmbTargetSize, &QComboBox::activated, this, [this] {
        if (cmbTargetSize->currentIndex() > 0 && cmbVideoQuality->currentIndex() > 0) {
            cmbVideoQuality->setCurrentIndex(0);
            commitVideoQuality();
        }
        commitTargetSize();
        applyRateControlState();
    });
    connect(cmbLoudness, &QComboBox::activated, this, &ParameterEditor::commitLoudness);
}

QComboBox* ParameterEditor::makeCombo(QGroupBox* group, const QString& name, const QString& caption,
                                      bool editable, int row, int column) {
    auto* label = new QLabel(caption, group);
    label->setObjectName(QStringLiteral("lbl") + name.mid(3));
    // On one line wherever the window has the room; on two ("FrameRate / (Fps):") in a narrow
    // window with a large font.
    label->setWordWrap(true);
    auto* combo = new FittingComboBox(group);
    combo->setObjectName(name);
    combo->setEditable(editable);
    // A few letters at the least: the window's minimum on a small screen with a large font.
    // Wherever the window has the room, the box is as wide as its widest entry.
    combo->setMinimumContentsLength(3);
    combo->setSizePolicy(QSizePolicy::Expanding, combo->sizePolicy().verticalPolicy());
    if (editable) {
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        combo->setItemDelegate(new FixedHeightDelegate(EditableRowHeight, combo));
        // The combo box holds the focus (its line edit is only a focus proxy) and hands keys
        // and focus changes to the line edit by calling its handler directly: the filters must
        // watch the combo box itself.
        combo->installEventFilter(this);
    } else {
        combo->setItemDelegate(new ComboEntryDelegate(PickRowHeight, combo));
    }
    label->setBuddy(combo);
    auto* grid = static_cast<QGridLayout*>(group->layout());
    grid->addWidget(label, row, column);
    grid->addWidget(combo, row, column + 1);
    m_captions.append(label);
    return combo;
}

QComboBox* ParameterEditor::comboOf(ListKey key) const {
    switch (key) {
    case ListKey::VideoSize:
        return cmbVideoSize;
    case ListKey::VideoBitRate:
        return cmbVideoBitRate;
    case ListKey::FrameRate:
        return cmbFrameRate;
    case ListKey::VideoEncoder:
        return cmbVideoEncoder;
    case ListKey::AudioBitRate:
        return cmbAudioBitRate;
    case ListKey::SampleRate:
        return cmbSamplerate;
    case ListKey::AudioEncoder:
        return cmbAudioEncoder;
    case ListKey::Channel:
        return cmbChannel;
    case ListKey::Volume:
        return cmbVolume;
    }
    return nullptr;
}

void ParameterEditor::fillList(ListKey key) {
    QComboBox* combo = comboOf(key);
    combo->clear();
    if (combo->isEditable()) {
        combo->setEditText(QString());
    }
    const auto list = m_profiles.catalogue().choiceList(m_code, key);
    // Size and the two rates keep an enabled, empty combo for an empty value; the other lists
    // need at least one entry.
    const bool emptyIsList =
        key == ListKey::VideoSize || key == ListKey::VideoBitRate || key == ListKey::FrameRate;
    if (!list || (list->isEmpty() && !emptyIsList)) {
        combo->setEnabled(false);
        return;
    }
    combo->addItems(*list);
    combo->setMaxVisibleItems(std::max(1, combo->count()));
    combo->setCurrentIndex(-1);
    combo->setEnabled(true);
}

void ParameterEditor::selectStoredText(QComboBox* combo, ListKey key) {
    const QString value = m_profiles.user().readText(m_code, paraKey(key), shownWhenMissing(key));
    const int index = findEntry(combo, value);
    combo->setCurrentIndex(index);
    if (index < 0) {
        combo->setEditText(value);
    }
}

void ParameterEditor::selectStoredIndex(QComboBox* combo, ListKey key) {
    const int index = m_profiles.user().readInteger(m_code, indexKey(key), 0);
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void ParameterEditor::loadProfile(int code) {
    m_code = code;
    for (ListKey key : AllListKeys) {
        fillList(key);
    }

    // A profile without the key converts letter-boxed (the shape kept): the box says so.
    const QString zoom = m_profiles.user().readText(m_code, ParaZoomKey, ZoomLetterBox);
    if (zoom != QLatin1String("null") && !zoom.isEmpty()) {
        cmbZoom->clear();
        cmbZoom->addItems(zoomEntries());
        cmbZoom->setMaxVisibleItems(cmbZoom->count());
        cmbZoom->setCurrentIndex(zoomIndex(zoom));
        cmbZoom->setEnabled(true);
    } else {
        cmbZoom->setEnabled(false);
    }

    // Nothing stored (or a value of no entry): only interlaced sources are deinterlaced.
    const int deinterlace = DeinterlaceEntries.indexOf(
        m_profiles.user().readText(m_code, ParaDeinterlaceKey, DeinterlaceEntries[0]));
    cmbDeinterlace->setCurrentIndex(std::max(0, int(deinterlace)));
    // A profile with sound: nothing stored, or a value of no entry (which a conversion
    // refuses), shows Off. Without sound the box stays empty, as the other sound boxes do.
    cmbLoudness->clear();
    if (hasAudio()) {
        cmbLoudness->addItems(loudnessCaptions());
        const QStringList uses = loudnessUses();
        for (int i = 0; i < uses.size(); ++i) {
            cmbLoudness->setItemData(i, uses[i], Qt::ToolTipRole);
        }
        cmbLoudness->setMaxVisibleItems(cmbLoudness->count());
        const int loudness = LoudnessValues.indexOf(
            m_profiles.user().readText(m_code, ParaLoudnessKey, QString()).trimmed());
        cmbLoudness->setCurrentIndex(std::max(0, int(loudness)));
    }

    showRateChoices(m_profiles.user().readText(m_code, ParaVideoQualityKey, QString()),
                    m_profiles.user().readText(m_code, ParaTargetSizeKey, QString()));

    for (ListKey key :
         {ListKey::VideoSize, ListKey::VideoBitRate, ListKey::SampleRate, ListKey::AudioBitRate}) {
        selectStoredText(comboOf(key), key);
    }

    selectStoredIndex(cmbFrameRate, ListKey::FrameRate);
    selectStoredIndex(cmbVideoEncoder, ListKey::VideoEncoder);
    selectStoredIndex(cmbChannel, ListKey::Channel);
    selectStoredIndex(cmbVolume, ListKey::Volume);
    selectStoredIndex(cmbAudioEncoder, ListKey::AudioEncoder);

    applyGroupState();
}

// The quality and target size boxes with their stored values (empty: their first entry, the
// bit rate and no size). A stored value the list lacks (set on the command line) joins it.
void ParameterEditor::showRateChoices(const QString& quality, const QString& target) {
    const auto show = [](QComboBox* combo, QStringList entries, const QString& caption,
                         const QString& value) {
        entries[0] = caption; // nothing stored: translated; the values are numbers
        combo->clear();
        combo->addItems(entries);
        if (!value.isEmpty() && combo->findText(value) < 0) {
            combo->addItem(value);
        }
        combo->setMaxVisibleItems(combo->count());
        combo->setCurrentIndex(value.isEmpty() ? 0 : combo->findText(value));
    };
    show(cmbVideoQuality, videoQualityEntries(), tr("Bit rate"), quality);
    show(cmbTargetSize, targetSizeEntries(), tr("Off"), target);
}

QString ParameterEditor::chosenEncoder(ListKey key) const {
    const QComboBox* combo = comboOf(key);
    const int index = combo->currentIndex();
    return index >= 0 ? storedValue(key, combo->itemText(index)).value_or(QString()) : QString();
}

void ParameterEditor::applyRateControlState() {
    const bool video = hasVideo() && chosenEncoder(ListKey::VideoEncoder) != KeepOriginal;
    cmbVideoQuality->setEnabled(video &&
                                qualityScaleMax(chosenEncoder(ListKey::VideoEncoder)) >= 0);
    cmbTargetSize->setEnabled(video && reachesTargetSize(chosenEncoder(ListKey::VideoEncoder)));
    cmbVideoBitRate->setEnabled(
        video && (!cmbVideoQuality->isEnabled() || cmbVideoQuality->currentIndex() <= 0) &&
        (!cmbTargetSize->isEnabled() || cmbTargetSize->currentIndex() <= 0));
}

// A stream kept as it is takes none of the values that would change it: their boxes are greyed
// and say why.
void ParameterEditor::applyKeptState() {
    const bool keptPicture = hasVideo() && chosenEncoder(ListKey::VideoEncoder) == KeepOriginal;
    for (QComboBox* c : {cmbVideoSize, cmbVideoBitRate, cmbFrameRate, cmbZoom, cmbDeinterlace,
                         cmbVideoQuality, cmbTargetSize}) {
        showHint(c, keptPicture ? tr(KeptPictureHint.toUtf8().constData()) : QString());
    }
    for (QComboBox* c : {cmbVideoSize, cmbFrameRate, cmbZoom, cmbDeinterlace}) {
        c->setEnabled(hasVideo() && !keptPicture);
    }
    applyRateControlState();
    const bool keptSound = hasAudio() && chosenEncoder(ListKey::AudioEncoder) == KeepOriginal;
    for (QComboBox* c : {cmbSamplerate, cmbAudioBitRate, cmbChannel, cmbVolume, cmbLoudness}) {
        c->setEnabled(hasAudio() && !keptSound);
        showHint(c, keptSound ? tr(KeptSoundHint.toUtf8().constData()) : QString());
    }
}

// The tool tip a box has of its own: the volume and the loudness say how they combine.
QString ParameterEditor::ownHint(const QComboBox* c) const {
    const QString onTop = tr(VolumeOnTopHint.toUtf8().constData());
    if (c == cmbVolume) {
        return onTop;
    }
    if (c == cmbLoudness) {
        return tr(LoudnessHint.toUtf8().constData()) + QLatin1Char('\n') + onTop;
    }
    return QString();
}

// `why` (a box greyed for a stream kept as it is) in place of the box's own hint; empty: its own.
void ParameterEditor::showHint(QComboBox* c, const QString& why) {
    static_cast<FittingComboBox*>(c)->setHint(why.isEmpty() ? ownHint(c) : why);
}

void ParameterEditor::applyGroupState() {
    // A disabled combo draws its text in the palette's disabled (grey) colour.
    cmbVideoEncoder->setEnabled(hasVideo());
    cmbAudioEncoder->setEnabled(hasAudio());
    applyKeptState();
    // New entries: each box asks for the room of its widest one.
    for (QComboBox* c : {cmbVideoSize, cmbVideoEncoder, cmbVideoBitRate, cmbFrameRate, cmbZoom,
                         cmbDeinterlace, cmbVideoQuality, cmbTargetSize, cmbSamplerate,
                         cmbAudioEncoder, cmbAudioBitRate, cmbChannel, cmbVolume, cmbLoudness}) {
        c->updateGeometry();
    }
}

// ------------------------------------------------------------------------------ commit steps

void ParameterEditor::showPlain(const QString& text) {
    // The fixed messages are kept in English and shown in the user's language.
    dialogs().information(window(), tr(text.toUtf8().constData()));
}

void ParameterEditor::fallBackAfterRejection(QComboBox* combo, ListKey key) {
    // What the box shows after a rejection is what the settings file holds: the second entry
    // is stored with it (catalogue entries are taken as they are), and a box without a second
    // entry shows the stored value again.
    if (combo->count() > 1) {
        combo->setCurrentIndex(1);
        m_profiles.writeIndex(m_code, indexKey(key), 1);
        m_profiles.writeChoice(m_code, paraKey(key), combo->itemText(1));
    } else {
        selectStoredText(combo, key);
    }
}

void ParameterEditor::commitFrameSizeChoice(int index) {
    m_profiles.writeIndex(m_code, indexKey(ListKey::VideoSize), index);
    m_profiles.writeChoice(m_code, paraKey(ListKey::VideoSize), cmbVideoSize->itemText(index));
}

void ParameterEditor::commitFrameSize() {
    if (m_committingSize) {
        return; // the message box of this very step took the focus
    }
    m_committingSize = true;
    const auto done = qScopeGuard([this] { m_committingSize = false; });

    const QString text = cmbVideoSize->currentText();
    if (text.contains(AsSource, Qt::CaseInsensitive)) {
        return;
    }
    // A negative size can't be encoded; it is refused like any other malformed size.
    const std::optional<QSize> size = parseFrameSize(text);
    if (!size) {
        showPlain(FrameSizeInvalid);
        fallBackAfterRejection(cmbVideoSize, ListKey::VideoSize);
        return;
    }
    const QSize even = evenFrameSize(*size);
    const QString evenText = QStringLiteral("%1x%2").arg(even.width()).arg(even.height());
    if (const QString problem = profileValueProblem(paraKey(ListKey::VideoSize), evenText);
        !problem.isEmpty()) {
        showPlain(problem);
        fallBackAfterRejection(cmbVideoSize, ListKey::VideoSize);
        return;
    }
    QString stored = text;
    if (even != *size) {
        stored = evenText;
        dialogs().message(window(), tr(InputErrorCaption.toUtf8().constData()),
                          tr("Frame Size must be a multiple of 2.\nThe correct value:") + stored,
                          MessageIcon::None);
        cmbVideoSize->setEditText(stored);
    }
    const int index = findEntry(cmbVideoSize, text);
    m_profiles.writeIndex(m_code, indexKey(ListKey::VideoSize), index < 0 ? 0 : index);
    m_profiles.writeChoice(m_code, paraKey(ListKey::VideoSize), stored);
}

void ParameterEditor::commitNumber(QComboBox* combo, ListKey key, int index, const QString& text,
                                   NumberRule rule, const QString& message) {
    const bool valid =
        text == AsSource || (rule == NumberRule::Whole ? isWholeNumber(text) : isNumber(text));
    if (!valid) {
        showPlain(message);
        fallBackAfterRejection(combo, key);
        return;
    }
    // Stored at every key, so "1" on the way to "1200" must pass: the ranges are checked when
    // the frame size is committed and, for the numbers, when Start builds the options.
    m_profiles.writeIndex(m_code, indexKey(key), index);
    m_profiles.writeChoice(m_code, paraKey(key), text);
}

void ParameterEditor::commitEncoder(QComboBox* combo, ListKey key) {
    const int index = combo->currentIndex();
    m_profiles.writeIndex(m_code, indexKey(key), index);
    const QString entry = index >= 0 ? combo->itemText(index) : QString();
    const std::optional<QString> value = storedValue(key, entry);
    // An entry its table doesn't know stores only the index.
    if (value) {
        m_profiles.writeChoice(m_code, paraKey(key), *value);
    }
}

void ParameterEditor::commitFrameRate() {
    const int index = cmbFrameRate->currentIndex();
    m_profiles.writeIndex(m_code, indexKey(ListKey::FrameRate), index);
    m_profiles.writeChoice(m_code, paraKey(ListKey::FrameRate),
                           index >= 0 ? cmbFrameRate->itemText(index) : QString());
}

void ParameterEditor::commitZoom() {
    if (const auto value = zoomValue(cmbZoom->currentIndex())) {
        m_profiles.writeChoice(m_code, ParaZoomKey, *value);
    }
}

void ParameterEditor::commitDeinterlace() {
    const int index = cmbDeinterlace->currentIndex();
    if (index >= 0) {
        m_profiles.writeChoice(m_code, ParaDeinterlaceKey, DeinterlaceEntries[index]);
    }
}

void ParameterEditor::commitVideoQuality() {
    // The first entry is the bit rate: nothing stored.
    const int index = cmbVideoQuality->currentIndex();
    m_profiles.writeChoice(m_code, ParaVideoQualityKey,
                           index > 0 ? cmbVideoQuality->itemText(index) : QString());
}

void ParameterEditor::commitTargetSize() {
    // The first entry is off: nothing stored.
    const int index = cmbTargetSize->currentIndex();
    m_profiles.writeChoice(m_code, ParaTargetSizeKey,
                           index > 0 ? cmbTargetSize->itemText(index) : QString());
}

void ParameterEditor::commitLoudness() {
    const int index = cmbLoudness->currentIndex();
    if (index >= 0) {
        m_profiles.writeChoice(m_code, ParaLoudnessKey, LoudnessValues[index]);
    }
}

void ParameterEditor::restoreDefaults() {
    for (ListKey key :
         {ListKey::VideoSize, ListKey::VideoBitRate, ListKey::AudioBitRate, ListKey::SampleRate}) {
        fillList(key);
    }
    for (ListKey key : AllListKeys) {
        QComboBox* combo = comboOf(key);
        const int index = m_profiles.catalogue().defaultIndex(m_code, key);
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    }
    // The shipped zoom: the picture keeps its shape.
    cmbZoom->setCurrentIndex(cmbZoom->count() > 0 ? zoomIndex(ZoomLetterBox) : -1);
    cmbDeinterlace->setCurrentIndex(0);
    cmbVideoQuality->setCurrentIndex(0);
    cmbTargetSize->setCurrentIndex(0);
    cmbLoudness->setCurrentIndex(0);
    // Re-reading the lists enabled combos of a greyed-out group again.
    applyGroupState();

    if (hasVideo()) {
        commitEncoder(cmbVideoEncoder, ListKey::VideoEncoder);
        // A restored entry "as source" is stored like any other entry; the frame size check
        // would leave it unstored.
        const int size = cmbVideoSize->currentIndex();
        if (size >= 0 && cmbVideoSize->itemText(size).contains(AsSource, Qt::CaseInsensitive)) {
            commitFrameSizeChoice(size);
        } else {
            commitFrameSize();
        }
        commitFrameRate();
        commitNumber(cmbVideoBitRate, ListKey::VideoBitRate, cmbVideoBitRate->currentIndex(),
                     cmbVideoBitRate->currentText(), NumberRule::Whole, VideoBitRateInvalid);
        commitZoom();
        commitDeinterlace();
        commitVideoQuality();
        commitTargetSize();
    }
    if (hasAudio()) {
        commitEncoder(cmbAudioEncoder, ListKey::AudioEncoder);
        commitNumber(cmbAudioBitRate, ListKey::AudioBitRate, cmbAudioBitRate->currentIndex(),
                     cmbAudioBitRate->currentText(), NumberRule::Decimal, AudioBitRateInvalid);
        commitNumber(cmbSamplerate, ListKey::SampleRate, cmbSamplerate->currentIndex(),
                     cmbSamplerate->currentText(), NumberRule::Whole, SampleRateInvalid);
        commitEncoder(cmbChannel, ListKey::Channel);
        commitEncoder(cmbVolume, ListKey::Volume);
        commitLoudness();
    }
}

QSize ParameterEditor::minimumSizeHint() const {
    const QSize least = QWidget::minimumSizeHint();
    return QSize(least.width(), std::max(least.height(), heightForWidth(least.width())));
}

// ------------------------------------------------------------------------------ key filters

bool ParameterEditor::filterNumericKey(QComboBox* /*combo*/, QKeyEvent* event) {
    if (!isCharacterKey(event) || event->key() == Qt::Key_Backspace || isDigit(event->text())) {
        return false;
    }
    dialogs().information(window(), tr(EnterNumerical.toUtf8().constData()));
    dialogs().beep();
    return true;
}

bool ParameterEditor::filterFrameSizeKey(QKeyEvent* event) {
    if (!isCharacterKey(event) || event->key() == Qt::Key_Backspace || isDigit(event->text())) {
        return false;
    }
    // The text before the key is applied decides whether an "x" may still come.
    if (event->text() == QLatin1String("x") &&
        !cmbVideoSize->currentText().contains(QLatin1Char('x'))) {
        return false;
    }
    dialogs().beep();
    return true;
}

bool ParameterEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == cmbVideoSize) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Return ends the typing like leaving the box does.
                commitFrameSize();
                return false;
            }
            return filterFrameSizeKey(key);
        }
        for (QComboBox* combo : {cmbVideoBitRate, cmbSamplerate, cmbAudioBitRate}) {
            if (watched == combo) {
                return filterNumericKey(combo, key);
            }
        }
    } else if (event->type() == QEvent::FocusOut && watched == cmbVideoSize) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Opening the drop-down (the focus moves into its list) or switching to another
        // application is not leaving the box. Nor is the window closing or hiding: no box may
        // pop up while it goes away.
        const bool intoDropDown =
            reason == Qt::PopupFocusReason || cmbVideoSize->view()->isVisible();
        if (!intoDropDown && reason != Qt::ActiveWindowFocusReason && cmbVideoSize->isEnabled() &&
            isVisible()) {
            if (reason == Qt::MouseFocusReason && QGuiApplication::mouseButtons() != Qt::NoButton) {
                m_commitAfterClick.start();
            } else {
                commitFrameSize();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quarn
