// The video and audio parameter editor of the main window: the groups "Video Options"
// (`grpbxVideo`) and "Audio Options" (`grpbxAudio`) with ten combos that show the current
// profile's choice lists from the catalogue file and the user's last choices from the
// profile's user profile section. Every change the user makes is checked and written at once
// into that section of the settings file; a rejected value is not stored and a message box
// (through the dialogs service) says why.
//
// The main window calls loadProfile(picker->currentFormatCode()) whenever the picker's memo
// text changes, restoreDefaults() from its "Default" button, and Start calls
// commitFrameSize() before a conversion starts. UI thread only. Writes raise IniWriteError
// when the settings file cannot be written (the application-wide error report shows it).
#pragma once

#include "catalogue/Catalogue.h"
#include "catalogue/ProfileStore.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace quarn {

class ParameterEditor : public QWidget {
    Q_OBJECT
public:
    // Reads and writes the choices through `profiles`.
    ParameterEditor(QWidget* parent, ProfileStore& profiles);

    // Fills the combos with the profile's lists and the user's choices. Writes nothing.
    void loadProfile(int code);
    // The frame size's commit step, run on leaving its combo: checks the typed size, corrects
    // odd sizes (with the "Input Error!" box) and stores it.
    void commitFrameSize();
    // The "Default" command: the catalogue's default choices, each committed. A group without
    // an encoder list (greyed out) is left alone: nothing stored, nothing shown for it.
    void restoreDefaults();

    // Messages shown by the checks.
    static const QString FrameSizeInvalid;
    static const QString VideoBitRateInvalid;
    static const QString SampleRateInvalid;
    static const QString AudioBitRateInvalid;
    static const QString EnterNumerical;
    static const QString InputErrorCaption;
    // The tool tips of the boxes a stream kept as it is ("Keep original") greys.
    static const QString KeptPictureHint;
    static const QString KeptSoundHint;

    QGroupBox* grpbxVideo = nullptr;
    QGroupBox* grpbxAudio = nullptr;
    QComboBox* cmbVideoSize = nullptr;
    QComboBox* cmbVideoEncoder = nullptr;
    QComboBox* cmbVideoBitRate = nullptr;
    QComboBox* cmbFrameRate = nullptr;
    QComboBox* cmbZoom = nullptr;
    QComboBox* cmbDeinterlace = nullptr;
    // Constant quality (RF/CRF) instead of the bit rate, for the encoders that have it.
    QComboBox* cmbVideoQuality = nullptr;
    QComboBox* cmbTargetSize = nullptr;
    QComboBox* cmbSamplerate = nullptr;
    QComboBox* cmbAudioEncoder = nullptr;
    QComboBox* cmbAudioBitRate = nullptr;
    QComboBox* cmbChannel = nullptr;
    QComboBox* cmbVolume = nullptr;
    QComboBox* cmbLoudness = nullptr;

    // What the volume and loudness boxes tell of each other (their tool tips), and what the
    // loudness box tells of its entries.
    static const QString VolumeOnTopHint;
    static const QString LoudnessHint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // At its narrowest the captions take two lines: the least height leaves room for them.
    QSize minimumSizeHint() const override;

private:
    enum class NumberRule { Whole, Decimal };

    QComboBox* makeCombo(QGroupBox* group, const QString& name, const QString& caption,
                         bool editable, int row, int column);
    QComboBox* comboOf(ListKey key) const;
    void fillList(ListKey key);
    void selectStoredText(QComboBox* combo, ListKey key);
    void selectStoredIndex(QComboBox* combo, ListKey key);
    void applyGroupState();
    bool hasVideo() const { return cmbVideoEncoder->count() > 0; }
    bool hasAudio() const { return cmbAudioEncoder->count() > 0; }

    // Commit steps.
    void commitFrameSizeChoice(int index);
    void commitDeinterlace();
    void commitVideoQuality();
    void commitTargetSize();
    void showRateChoices(const QString& quality, const QString& target);
    // Greys the quality box for an encoder without a quality scale, the bit rate box while a
    // quality is chosen.
    void applyRateControlState();
    void applyKeptState();
    QString ownHint(const QComboBox* c) const;
    void showHint(QComboBox* c, const QString& why);
    // The stored value of the chosen video or audio encoder ("libx265"); empty when none.
    QString chosenEncoder(ListKey key) const;
    void commitLoudness();
    void commitNumber(QComboBox* combo, ListKey key, int index, const QString& text,
                      NumberRule rule, const QString& message);
    void commitEncoder(QComboBox* combo, ListKey key);
    void commitFrameRate();
    void commitZoom();
    void fallBackAfterRejection(QComboBox* combo, ListKey key);
    void showPlain(const QString& text);

    bool filterNumericKey(QComboBox* combo, QKeyEvent* event);
    bool filterFrameSizeKey(QKeyEvent* event);

    ProfileStore& m_profiles;
    int m_code = 1;
    bool m_committingSize = false;
    // Leaving the frame size box with a click elsewhere: the check waits until the mouse button
    // is up, so that its message box cannot take the click's release and swallow the click.
    QTimer m_commitAfterClick;
    QList<QLabel*> m_captions;
};

} // namespace quarn
