// The preferences dialog "Preference": snapshot folder, sizes, formats and JPEG quality (read
// by every snapshot), the conversion worker's priority and how many files convert at once (read
// by every Start) and whether the main window looks for a newer version. Created the first time
// Tools > Preference is chosen and kept, hidden, until the program ends; every showing reloads the
// settings file, and nothing but Browse and OK writes it. UI thread only.
#pragma once

#include "core/IniFile.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace quarn {

class TfrmPreference : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreference(IniFile settings, QWidget* parent = nullptr);

    // The selected "Work priority" (0 Idle, 1 Normal, 2 Lower, 3 Lowest), -1 when none is.
    int priorityIndex() const;
    void setPriorityIndex(int index);

    // Shows a folder in the file manager; tests replace it.
    std::function<void(const QString& folder)> openFolder;

    QLineEdit* edtSnapDirectory;
    QPushButton* btnBrows;
    QPushButton* btnOpen;
    QCheckBox* ckSmallSize;
    QCheckBox* ckFullSize;
    QCheckBox* ckBmp;
    QCheckBox* ckJpg;
    QSpinBox* spedCmp;
    QSlider* trcCmp;
    QGroupBox* rdGrpPriority;
    // "1" ... "8" and "Automatic" (item data: the stored value, 0 for Automatic).
    QComboBox* cmbSimultaneous;
    QCheckBox* ckCheckUpdates;
    QCheckBox* ckRestoreList;
    QPushButton* btnDefault;
    QPushButton* btnOk;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildSnapshotRows();
    void buildPriorityGroup();
    void buildSimultaneousRow();
    QVBoxLayout* m_layout = nullptr; // the rows from top to bottom
    void setSimultaneous(int stored);
    void loadSettings();
    void onDefault();
    void onOk();
    void onBrowse();
    void onOpen();
    void updateQualityControls();
    // Keeps `box` checked when it was unchecked while `other` is unchecked too.
    void keepOneChecked(QCheckBox* box, QCheckBox* other);

    IniFile m_settings;
    QButtonGroup* m_priorities;
};

} // namespace quarn
