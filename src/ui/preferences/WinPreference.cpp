/*
 * A settings dialog built entirely in code. The constructor appends rows top to bottom to
 * m_layout, calls the three build helpers in that order, then connects the buttons. Each
 * non-spontaneous showing refills every widget from the IniFile copy through loadSettings, and
 * only onBrowse and onOk write to it. The size pair and the format pair are coupled through
 * keepOneChecked, so every change, whether by a click or by code, leaves at least one box of each
 * pair checked. The JPG box also enables or disables the quality slider and spin box, which mirror
 * each other's value.
 */
#include "ui/preferences/WinPreference.h"

#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "ui/widgets/Desktop.h"
#include "ui/widgets/Dialogs.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/WindowFit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace quarn {

namespace {

// The size handed to fitWindow with WindowResize::Fixed at the end of the constructor.
const QSize DialogSize(480, 444);
// Used only by onDefault; loadSettings takes the quality from settings::jpgCmp instead. It lies
// inside the 1 to 100 range of both quality controls.
constexpr int DefaultQuality = 20;

QLabel* label(QWidget* parent, const QString& text) {
    return new QLabel(text, parent);
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// Every push button gets an object name that findChild can look up and a 70-pixel minimum width;
// the bottom row raises its three buttons to 90x28.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumWidth(70);
    b->setAutoDefault(true); // Return presses the button that has the focus
    return b;
}

} // namespace

TfrmPreference::TfrmPreference(IniFile settings, QWidget* parent)
    : QDialog(parent), m_settings(std::move(settings)) {
    setObjectName(QStringLiteral("TfrmPreference"));
    setWindowTitle(tr("Preference"));
    // A public hook that starts out as the desktop helper; onOpen calls it only while it is
    // non-empty.
    openFolder = openFolderInFileManager;
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 14, 16, 14);
    m_layout->setSpacing(6);

    m_layout->addWidget(label(this, tr("Snapshot folder:")));
    edtSnapDirectory = new QLineEdit(this);
    edtSnapDirectory->setObjectName(QStringLiteral("edtSnapDirectory"));
    edtSnapDirectory->setAccessibleName(tr("Snapshot folder"));
    // Read-only, so the text changes only through Browse, Default or loadSettings; the light
    // background marks it as not editable.
    edtSnapDirectory->setReadOnly(true);
    edtSnapDirectory->setStyleSheet(QStringLiteral("background: rgb(246,247,248);"));
    btnBrows = button(this, "btnBrows", tr("&Brows"));
    btnOpen = button(this, "btnOpen", tr("O&pen")); // Alt+O: Ok
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(edtSnapDirectory, 1);
    folderRow->addWidget(btnBrows);
    folderRow->addWidget(btnOpen);
    m_layout->addLayout(folderRow);
    m_layout->addSpacing(8);

    // Each helper appends to m_layout, so this call order is the top-to-bottom order of the rows,
    // and m_layout must already exist.
    buildSnapshotRows();
    buildPriorityGroup();
    buildSimultaneousRow();

    ckCheckUpdates = checkBox(this, "ckCheckUpdates", tr("Check for a newer version at start-up"));
    ckRestoreList = checkBox(this, "ckRestoreList", tr("Restore the list at start"));
    m_layout->addWidget(ckCheckUpdates);
    m_layout->addWidget(ckRestoreList);
    m_layout->addStretch(1);

    btnDefault = button(this, "btnDefault", tr("&Default"));
    btnOk = button(this, "btnOk", tr("&Ok"));
    // Return triggers OK unless another auto-default button has the focus.
    btnOk->setDefault(true);
    btnCancel = button(this, "btnCancel", tr("&Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDefault);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    for (QPushButton* b : {btnDefault, btnOk, btnCancel}) {
        b->setMinimumSize(90, 28);
    }
    m_layout->addLayout(buttons);
    fitWindow(this, DialogSize, WindowResize::Fixed);

    // Browse and OK, the handlers that call the folder dialog or write the settings file, run
    // inside guarded; Open, Default and Cancel are connected directly.
    connect(btnBrows, &QPushButton::clicked, this, [this] { guarded([this] { onBrowse(); }); });
    connect(btnOpen, &QPushButton::clicked, this, &TfrmPreference::onOpen);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmPreference::onDefault);
    connect(btnOk, &QPushButton::clicked, this, [this] { guarded([this] { onOk(); }); });
    // Cancel writes nothing, but a folder picked with Browse has already been stored.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A two-row, three-column grid with captions in column 0. Columns 1 and 2 stretch equally, so the
// size and format boxes line up under each other.
void TfrmPreference::buildSnapshotRows() {
    auto* snapshot = new QGridLayout;
    snapshot->setHorizontalSpacing(12);
    snapshot->addWidget(label(this, tr("Snapshot size:")), 0, 0);
    ckSmallSize = checkBox(this, "ckSmallSize", tr("Small Size"));
    ckFullSize = checkBox(this, "ckFullSize", tr("Full Size"));
    snapshot->addWidget(ckSmallSize, 0, 1);
    snapshot->addWidget(ckFullSize, 0, 2);
    snapshot->addWidget(label(this, tr("Snapshot format:")), 1, 0);
    ckBmp = checkBox(this, "ckBmp", tr("BMP"));
    ckJpg = checkBox(this, "ckJpg", tr("JPG"));
    snapshot->addWidget(ckBmp, 1, 1);
    snapshot->addWidget(ckJpg, 1, 2);
    snapshot->setColumnStretch(1, 1);
    snapshot->setColumnStretch(2, 1);
    m_layout->addLayout(snapshot);
    m_layout->addSpacing(8);

    m_layout->addWidget(label(this, tr("Jpg Compression Quality:")));
    trcCmp = new QSlider(Qt::Horizontal, this);
    trcCmp->setObjectName(QStringLiteral("trcCmp"));
    trcCmp->setAccessibleName(tr("Jpg Compression Quality"));
    // Both quality controls use the same 1 to 100 range, so copying a value from one to the other
    // never clamps it.
    trcCmp->setRange(1, 100);
    trcCmp->setTickPosition(QSlider::TicksBelow);
    trcCmp->setTickInterval(10);
    spedCmp = new QSpinBox(this);
    spedCmp->setObjectName(QStringLiteral("spedCmp"));
    spedCmp->setAccessibleName(tr("Jpg Compression Quality value"));
    spedCmp->setRange(1, 100);
    spedCmp->setSingleStep(1);
    // Arrows and keys step the value; typing is off so the value is always within range.
    if (auto* edit = spedCmp->findChild<QLineEdit*>()) {
        edit->setReadOnly(true);
    }
    spedCmp->setToolTip(
        tr("JPEG quality from 1 to 100: higher values give better pictures and larger files."));
    spedCmp->setMinimumWidth(72);
    auto* quality = new QHBoxLayout;
    quality->addWidget(trcCmp, 1);
    quality->addSpacing(10);
    quality->addWidget(spedCmp);
    m_layout->addLayout(quality);
    m_layout->addWidget(label(this, tr("(The higher the value, the better the image quality.)")));
    m_layout->addSpacing(8);

    // The coupling rules run on every change, whether a click or the program set the box.
    connect(ckFullSize, &QCheckBox::toggled, this,
            [this] { keepOneChecked(ckFullSize, ckSmallSize); });
    connect(ckSmallSize, &QCheckBox::toggled, this,
            [this] { keepOneChecked(ckSmallSize, ckFullSize); });
    connect(ckBmp, &QCheckBox::toggled, this, [this] { keepOneChecked(ckBmp, ckJpg); });
    // Only the JPG toggle updates the quality controls. When BMP is unchecked while JPG is
    // unchecked, keepOneChecked re-checks BMP, so JPG's state does not change.
    connect(ckJpg, &QCheckBox::toggled, this, [this] {
        keepOneChecked(ckJpg, ckBmp);
        updateQualityControls();
    });
    // The two controls mirror each other. The loop stops because setValue with an unchanged value
    // emits nothing: dragging the slider to 35 sets the spin box to 35, whose signal sets the
    // slider to 35 again, and no further signal follows.
    connect(trcCmp, &QSlider::valueChanged, spedCmp, &QSpinBox::setValue);
    connect(spedCmp, &QSpinBox::valueChanged, trcCmp, &QSlider::setValue);
}

// Button ids 0 to 3 equal the caption index and are the stored priority values (Idle, Normal,
// Lower, Lowest). The group is exclusive by default.
void TfrmPreference::buildPriorityGroup() {
    rdGrpPriority = new QGroupBox(tr("Work priority"), this);
    rdGrpPriority->setObjectName(QStringLiteral("rdGrpPriority"));
    m_priorities = new QButtonGroup(this);
    auto* row = new QHBoxLayout(rdGrpPriority);
    row->setContentsMargins(12, 8, 12, 8);
    const QStringList captions{tr("Idle"), tr("Normal"), tr("Lower"), tr("Lowest")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions[i], rdGrpPriority);
        radio->setObjectName(QStringLiteral("rdPriority%1").arg(i));
        row->addWidget(radio, 1);
        m_priorities->addButton(radio, i);
    }
    m_layout->addWidget(rdGrpPriority);
}

void TfrmPreference::buildSimultaneousRow() {
    auto* caption = label(this, tr("&Simultaneous conversions:"));
    cmbSimultaneous = new QComboBox(this);
    cmbSimultaneous->setObjectName(QStringLiteral("cmbSimultaneous"));
    cmbSimultaneous->setAccessibleName(tr("Simultaneous conversions"));
    cmbSimultaneous->setToolTip(
        tr("How many files of a batch convert at once. Automatic: one per processor "
           "core for audio files, one per two cores for video."));
    // Each item's data is the value stored under SimultaneousTasks: n for the numbered items, then
    // AutomaticSimultaneousTasks for the last item.
    for (int n = 1; n <= settings::MaxSimultaneousTasks; ++n) {
        cmbSimultaneous->addItem(QString::number(n), n);
    }
    cmbSimultaneous->addItem(tr("Automatic"), settings::AutomaticSimultaneousTasks);
    cmbSimultaneous->setMinimumWidth(120);
    // The buddy makes the &S shortcut in the caption move the focus to the combo box.
    caption->setBuddy(cmbSimultaneous);
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(cmbSimultaneous);
    row->addStretch(1);
    m_layout->addLayout(row);
}

void TfrmPreference::setSimultaneous(int stored) {
    // findData answers -1 for a value with no item, and max turns that into index 0. A stored 42
    // therefore shows "1", and OK then writes 1.
    cmbSimultaneous->setCurrentIndex(std::max(0, cmbSimultaneous->findData(stored)));
}

int TfrmPreference::priorityIndex() const {
    // checkedId is -1 when no radio button is checked.
    return m_priorities->checkedId();
}

void TfrmPreference::setPriorityIndex(int index) {
    // button() is null for any id outside 0 to 3.
    if (QAbstractButton* radio = m_priorities->button(index)) {
        radio->setChecked(true);
        return;
    }
    // A stored value outside the four choices selects none (and OK keeps the stored value).
    m_priorities->setExclusive(false);
    for (QAbstractButton* radio : m_priorities->buttons()) {
        radio->setChecked(false);
    }
    m_priorities->setExclusive(true);
}

void TfrmPreference::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the window is restored
    // from minimized. Skipping them keeps edits that have not been confirmed.
    if (!event->spontaneous()) {
        loadSettings();
    }
}

void TfrmPreference::loadSettings() {
    const IniFile& ini = m_settings;
    edtSnapDirectory->setText(settings::snapOutputDir(ini));
    // From all checked, the coupling rules leave at least one box of each pair checked
    // whatever the file holds.
    for (QCheckBox* box : {ckSmallSize, ckFullSize, ckBmp, ckJpg}) {
        box->setChecked(true);
    }
    // Only exactly 1 counts as checked, and the default is passed as 1 or 0. A file value of 2
    // reads as unchecked.
    const auto isOne = [&ini](const QString& key, bool byDefault) {
        return ini.readInteger(settings::Section, key, byDefault ? 1 : 0) == 1;
    };
    // Within each pair, the second box set wins a conflict. If the file holds 0 for both sizes,
    // FullSize is cleared while SmallSize is still checked, then clearing SmallSize leaves both
    // unchecked and keepOneChecked re-checks SmallSize.
    ckFullSize->setChecked(isOne(settings::SnapFullSize, settings::DefaultSnapFullSize));
    ckSmallSize->setChecked(isOne(settings::SnapSmallSize, settings::DefaultSnapSmallSize));
    ckBmp->setChecked(isOne(settings::SnapBmp, settings::DefaultSnapBmp));
    ckJpg->setChecked(isOne(settings::SnapJpg, settings::DefaultSnapJpg));
    // Called directly because a JPG box that was checked and stays checked emits no toggled
    // signal.
    updateQualityControls();
    // The spin box clamps the value to 1 to 100, and the slider follows through the mirror
    // connection.
    spedCmp->setValue(settings::jpgCmp(ini));
    setPriorityIndex(settings::priority(ini));
    setSimultaneous(settings::simultaneousTasks(ini));
    ckCheckUpdates->setChecked(settings::checkUpdates(ini));
    ckRestoreList->setChecked(settings::restoreList(ini));
}

void TfrmPreference::keepOneChecked(QCheckBox* box, QCheckBox* other) {
    // Re-checking the box emits toggled again, but the box is then checked, so the second call
    // does nothing.
    if (!box->isChecked() && !other->isChecked()) {
        box->setChecked(true);
    }
}

void TfrmPreference::updateQualityControls() {
    spedCmp->setEnabled(ckJpg->isChecked());
    trcCmp->setEnabled(ckJpg->isChecked());
}

void TfrmPreference::onDefault() {
    // Default changes only the widgets, and nothing is stored until OK. Each pair checks its first
    // box before clearing the second. With BMP off and JPG on, clearing JPG first would leave both
    // unchecked, and keepOneChecked would re-check JPG.
    edtSnapDirectory->setText(settings::defaultFolder());
    ckBmp->setChecked(true);
    ckJpg->setChecked(false);
    ckFullSize->setChecked(true);
    ckSmallSize->setChecked(false);
    setPriorityIndex(settings::DefaultPriority);
    setSimultaneous(settings::DefaultSimultaneousTasks);
    spedCmp->setValue(DefaultQuality);
    ckCheckUpdates->setChecked(settings::DefaultCheckUpdates);
    ckRestoreList->setChecked(settings::DefaultRestoreList);
}

void TfrmPreference::onOk() {
    IniFile& ini = m_settings;
    const QString folder = edtSnapDirectory->text();
    ini.writeString(settings::Section, settings::SnapOutPutDir,
                    folder.isEmpty() ? settings::defaultFolder() : folder);
    ini.writeBool(settings::Section, settings::SnapBmp, ckBmp->isChecked());
    ini.writeBool(settings::Section, settings::SnapJpg, ckJpg->isChecked());
    ini.writeBool(settings::Section, settings::SnapFullSize, ckFullSize->isChecked());
    ini.writeBool(settings::Section, settings::SnapSmallSize, ckSmallSize->isChecked());
    if (spedCmp->value() > 0) {
        ini.writeInteger(settings::Section, settings::JpgCmp, spedCmp->value());
    }
    // With no priority selected (-1), the stored value is left as it was.
    if (priorityIndex() >= 0) {
        ini.writeInteger(settings::Section, settings::Priority, priorityIndex());
    }
    // The stored value is the selected item's data, not its caption.
    ini.writeInteger(settings::Section, settings::SimultaneousTasks,
                     cmbSimultaneous->currentData().toInt());
    ini.writeBool(settings::Section, settings::CheckUpdates, ckCheckUpdates->isChecked());
    ini.writeBool(settings::Section, settings::RestoreList, ckRestoreList->isChecked());
    accept();
}

void TfrmPreference::onBrowse() {
    // The chooser starts at the folder currently shown.
    const QString folder = dialogs().chooseFolder(this, tr("Please select an output directory:"),
                                                  edtSnapDirectory->text());
    // An empty answer or the same folder changes nothing.
    if (folder.isEmpty() || folder == edtSnapDirectory->text()) {
        return;
    }
    // Stored at once: Cancel keeps a folder chosen here.
    m_settings.writeString(settings::Section, settings::SnapOutPutDir, folder);
    edtSnapDirectory->setText(folder);
}

void TfrmPreference::onOpen() {
    // The folder opened is the one in the settings file, not the edit's text. After Default and
    // before OK, the edit shows the default folder but Open shows the stored one.
    if (edtSnapDirectory->text().size() > 2 && openFolder) {
        openFolder(settings::snapOutputDir(m_settings));
    }
}

} // namespace quarn
