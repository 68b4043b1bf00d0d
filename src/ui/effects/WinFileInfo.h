// The media information dialog "File infomation": the container, duration, video and audio
// properties of one file as the media probe reads them, and its sound and subtitle tracks,
// each with a check box: the tracks ticked are the ones its conversion keeps; a text subtitle
// can also be chosen to be drawn into the picture. The main window
// creates it the first time its list's "Video Infomation" entry is chosen and reuses it; every
// showing fills the fields anew from the selected row's source file. UI thread only.
#pragma once

#include "media/Options.h"

#include <QDialog>
#include <QString>

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace quarn {

class TfrmFileInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFileInfo(QWidget* parent = nullptr);

    // Fills the fields from `file`, ticks the tracks the row's choices keep (see
    // TrackChoice.h), selects the subtitle drawn in, and shows the dialog modally until "&Ok"
    // (or Escape). With Ok the choices become what the dialog says; true when they changed.
    bool showFor(const QString& file, TJobChoices* choices = nullptr);
    // Empties every field, then fills them from `file`. A file that cannot be probed, or in
    // which the probe finds no stream, leaves the dialog empty. The probe is released before
    // this returns: nothing stays open while the dialog is shown.
    void fill(const QString& file, const TJobChoices& choices = {});
    // The choices the ticks in the track list make.
    QString audioChoice() const;
    QString subtitleChoice() const;
    // The text subtitle track chosen to be drawn into the picture, from 1; 0 = none.
    int burnChoice() const;
    // Empties every field and both value labels.
    void clear();

    QLabel* lblSourceName() const { return m_lblSourceName; }
    QLabel* lblFileLength() const { return m_lblFileLength; }
    QLineEdit* edtFormat() const { return m_edtFormat; }
    QLineEdit* edtResloution() const { return m_edtResloution; }
    QLineEdit* edtBitRate() const { return m_edtBitRate; }
    QLineEdit* edtFrameRate() const { return m_edtFrameRate; }
    QLineEdit* edtTotalFrame() const { return m_edtTotalFrame; }
    QLineEdit* edtAudioForamt() const { return m_edtAudioForamt; }
    QLineEdit* edtAudioBitRate() const { return m_edtAudioBitRate; }
    QLineEdit* edtSampleRate() const { return m_edtSampleRate; }
    QLineEdit* edtChannel() const { return m_edtChannel; }
    QPushButton* btnOk() const { return m_btnOk; }
    QListWidget* lstTracks() const { return m_lstTracks; }
    QComboBox* cmbBurnSubtitle() const { return m_cmbBurnSubtitle; }

private:
    QLineEdit* makeField(const char* name, const QString& accessibleName);
    QList<bool> ticks(bool audio) const;
    void keepOneSoundTrack(QListWidgetItem* changed);

    QLabel* m_lblSourceName;
    QLabel* m_lblFileLength;
    QLineEdit* m_edtFormat;
    QLineEdit* m_edtResloution;
    QLineEdit* m_edtBitRate;
    QLineEdit* m_edtFrameRate;
    QLineEdit* m_edtTotalFrame;
    QLineEdit* m_edtAudioForamt;
    QLineEdit* m_edtAudioBitRate;
    QLineEdit* m_edtSampleRate;
    QLineEdit* m_edtChannel;
    QListWidget* m_lstTracks;
    QComboBox* m_cmbBurnSubtitle;
    bool m_burnChosen = false; // the user picked in the box since the last fill
    QPushButton* m_btnOk;
};

} // namespace quarn
