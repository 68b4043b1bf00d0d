// The parameter editor on real widgets (offscreen): loading a profile, every commit step with
// its check and message, the key filters and the Default command, against a small catalogue
// written for the cases and a settings file in a temporary folder. Keys, clicks and focus
// changes go through the window as the window system delivers them: to the focused combo box,
// focus moved by a click or by Tab along the focus chain.
#include "ui/catalogue/ParameterEditor.h"
#include "catalogue/ProfileStore.h"
#include "core/IniFile.h"

#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace quarn {
namespace {

const char kCatalogue[] = "[formatInfo0]\n"
                          "Format=matroska\n"
                          "FileExt=mkv\n"
                          "VideoSize=320x240,640x480,as source\n"
                          "VideoBitRate=512,768,1000\n"
                          "FrameRate=25,29.97\n"
                          "VideoEncoder=H264,MPEG-4,H.265,Keep original\n"
                          "AudioBitRate=64,96.5,128\n"
                          "SampleRate=44100,48000\n"
                          "AudioEncoder=AAC,MP3,Keep original\n"
                          "Channel=as source,mono 1 channel,stereo 2 channels,Mono 1 channel\n"
                          "Volume=50%,100%,150%,110%\n"
                          "iVideoSize=1\n"
                          "iVideoBitRate=2\n"
                          "iFrameRate=1\n"
                          "iVideoEncoder=1\n"
                          "iAudioBitRate=1\n"
                          "iSampleRate=1\n"
                          "iAudioEncoder=1\n"
                          "iChannel=2\n"
                          "iVolume=1\n"
                          "[formatInfo1]\n"
                          "VideoSize=320x240,640x480\n"
                          "VideoBitRate=512\n"
                          "FrameRate=25\n"
                          "VideoEncoder=null\n"
                          "AudioBitRate=128\n"
                          "SampleRate=44100\n"
                          "AudioEncoder=MP3\n"
                          "Channel=stereo 2 channels\n"
                          "Volume=100%\n"
                          "[formatInfo2]\n"
                          "VideoSize=\n"
                          "VideoEncoder=H264\n"
                          "AudioEncoder=\n"
                          "Channel=\n";

class ParameterEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile f(m_catalogue);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kCatalogue);
        f.close();
        m_window.resize(770, 524);
        m_profiles = std::make_unique<ProfileStore>(IniFile(m_settings), m_catalogue);
        m_editor = new ParameterEditor(&m_window, *m_profiles);
        m_editor->setGeometry(5, 300, 760, 120);
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }
    QString stored(const QString& key, int code = 0) const {
        return IniFile(m_settings)
            .readString(QStringLiteral("formatInfo%1").arg(code), key, QStringLiteral("<missing>"));
    }
    void store(const QString& key, const QString& value, int code = 0) {
        IniFile(m_settings).writeString(QStringLiteral("formatInfo%1").arg(code), key, value);
    }
    // Chooses entry `index` from a combo's list as the user does.
    static void choose(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    QStringList messages() const { return m_dialogs.texts(); }

    // A click into the combo box's text, through the window.
    void clickInto(QComboBox* combo) {
        const QPoint at = combo->lineEdit()->mapTo(&m_window, combo->lineEdit()->rect().center());
        QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {}, at);
        ASSERT_EQ(QApplication::focusWidget(), combo);
    }
    // Keys as typed on the keyboard: delivered to the window, which hands them to the widget
    // that has the focus.
    void type(const QString& text) {
        for (QChar c : text) {
            QTest::keyClick(m_window.windowHandle(), c.toLatin1());
        }
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(m_window.windowHandle(), key, modifiers);
    }
    // Clicks into the box and selects its whole text, so that the next key replaces it.
    void replaceTextOf(QComboBox* combo) {
        clickInto(combo);
        press(Qt::Key_A, Qt::ControlModifier);
    }

    test::TempDir m_dir;
    test::ScriptedDialogs m_dialogs;
    QString m_settings = m_dir.file(QStringLiteral("settings.ini"));
    QString m_catalogue = m_dir.file(QStringLiteral("format.ini"));
    std::unique_ptr<ProfileStore> m_profiles; // outlives the window's editor
    QWidget m_window;
    ParameterEditor* m_editor = nullptr;
};

TEST_F(ParameterEditorTest, LoadingShowsListsAndStoredChoicesAndWritesNothing) {
    store(QStringLiteral("paraVideoSize"), QStringLiteral("AS SOURCE"));
    store(QStringLiteral("paraVideoBitRate"), QStringLiteral("900"));
    store(QStringLiteral("iFrameRate"), QStringLiteral("7"));
    store(QStringLiteral("iVolume"), QStringLiteral("2"));
    store(QStringLiteral("paraZoom"), QStringLiteral("lbox"));
    const QByteArray before = [&] {
        QFile f(m_settings);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    m_editor->loadProfile(0);
    EXPECT_EQ(m_editor->cmbVideoSize->count(), 3);
    EXPECT_EQ(m_editor->cmbVideoSize->currentIndex(), 2); // found without regard to case
    EXPECT_EQ(m_editor->cmbVideoBitRate->currentIndex(), -1);
    EXPECT_EQ(m_editor->cmbVideoBitRate->currentText(), QStringLiteral("900"));
    EXPECT_EQ(m_editor->cmbSamplerate->currentText(), QStringLiteral("44100")); // default
    EXPECT_EQ(m_editor->cmbFrameRate->currentIndex(), -1); // index outside the list
    EXPECT_EQ(m_editor->cmbVolume->currentText(), QStringLiteral("150%"));
    EXPECT_EQ(m_editor->cmbZoom->currentText(), QStringLiteral("Letter Box"));
    EXPECT_TRUE(m_editor->cmbVideoEncoder->isEnabled());
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    QFile f(m_settings);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(ParameterEditorTest, ZoomEntriesBeforeAndAfterTheFirstLoad) {
    EXPECT_EQ(m_editor->cmbZoom->itemText(0), QStringLiteral("Full screen"));
    EXPECT_EQ(m_editor->cmbZoom->itemText(1), QStringLiteral("Letterbox"));
    store(QStringLiteral("paraZoom"), QStringLiteral("center"));
    m_editor->loadProfile(0);
    EXPECT_EQ(m_editor->cmbZoom->itemText(0), QStringLiteral("Full Screen"));
    EXPECT_EQ(m_editor->cmbZoom->currentIndex(), -1);
    choose(m_editor->cmbZoom, 2);
    EXPECT_EQ(stored(QStringLiteral("paraZoom")), QStringLiteral("pan"));
}

// The deinterlace choice: what is stored shows, Auto when nothing is; Tab from the zoom reaches
// it and the arrow keys store each entry at once.
TEST_F(ParameterEditorTest, DeinterlaceChoiceIsShownAndStoredByKeyboard) {
    m_editor->loadProfile(0);
    EXPECT_EQ(m_editor->cmbDeinterlace->currentText(), QStringLiteral("Auto"));
    EXPECT_EQ(stored(QStringLiteral("paraDeinterlace")), QStringLiteral("<missing>"));
    store(QStringLiteral("paraDeinterlace"), QStringLiteral("Off"));
    m_editor->loadProfile(0);
    EXPECT_EQ(m_editor->cmbDeinterlace->currentText(), QStringLiteral("Off"));

    m_window.activateWindow();
    m_editor->cmbZoom->setFocus();
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), m_editor->cmbDeinterlace);
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Up);
    EXPECT_EQ(stored(QStringLiteral("paraDeinterlace")), QStringLiteral("On"));
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Up);
    EXPECT_EQ(stored(QStringLiteral("paraDeinterlace")), QStringLiteral("Auto"));
}

// The quality box: open to the encoders with a quality scale, reached by Tab after the
// deinterlace box; a chosen quality greys the bit rate, and an encoder without a scale takes
// the bit rate back.
TEST_F(ParameterEditorTest, QualityChoiceFollowsTheEncoder) {
    m_editor->loadProfile(0); // H264: the first entry while no index is stored
    EXPECT_TRUE(m_editor->cmbVideoQuality->isEnabled());
    EXPECT_EQ(m_editor->cmbVideoQuality->currentText(), QStringLiteral("Bit rate"));

    m_window.activateWindow();
    m_editor->cmbDeinterlace->setFocus();
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), m_editor->cmbVideoQuality);
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Down);
    EXPECT_EQ(stored(QStringLiteral("paraVideoQuality")), QStringLiteral("18"));
    EXPECT_FALSE(m_editor->cmbVideoBitRate->isEnabled());

    // A quality set elsewhere (quarnconvert's --set) shows as it is.
    store(QStringLiteral("paraVideoQuality"), QStringLiteral("23"));
    m_editor->loadProfile(0);
    EXPECT_EQ(m_editor->cmbVideoQuality->currentText(), QStringLiteral("23"));

    m_editor->cmbVideoEncoder->setFocus();
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Down); // MPEG-4
    EXPECT_EQ(stored(QStringLiteral("paraVideoEncoder")), QStringLiteral("mpeg4"));
    EXPECT_EQ(stored(QStringLiteral("paraVideoQuality")), QString());
    EXPECT_FALSE(m_editor->cmbVideoQuality->isEnabled());
    EXPECT_TRUE(m_editor->cmbVideoBitRate->isEnabled());
}

// The target size box follows the quality box in the Tab order; a size turns the quality off
// and greys the bit rate, a quality turns the size off, and an encoder without two passes
// greys the box and forgets the size.
TEST_F(ParameterEditorTest, TargetSizeAndQualityTurnEachOtherOff) {
    m_editor->loadProfile(0);
    store(QStringLiteral("paraVideoQuality"), QStringLiteral("23"));
    m_editor->loadProfile(0);
    m_window.activateWindow();
    m_editor->cmbVideoQuality->setFocus();
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), m_editor->cmbTargetSize);
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Down);
    EXPECT_EQ(stored(QStringLiteral("paraTargetSize")), QStringLiteral("10"));
    EXPECT_EQ(stored(QStringLiteral("paraVideoQuality")), QString());
    EXPECT_EQ(m_editor->cmbVideoQuality->currentText(), QStringLiteral("Bit rate"));
    EXPECT_FALSE(m_editor->cmbVideoBitRate->isEnabled());

    QTest::keyClick(m_window.windowHandle(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), m_editor->cmbVideoQuality);
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Down);
    EXPECT_EQ(stored(QStringLiteral("paraVideoQuality")), QStringLiteral("18"));
    EXPECT_EQ(stored(QStringLiteral("paraTargetSize")), QString());

    store(QStringLiteral("paraVideoQuality"), QString());
    store(QStringLiteral("paraTargetSize"), QStringLiteral("650"));
    m_editor->loadProfile(0);
    EXPECT_EQ(m_editor->cmbTargetSize->currentText(), QStringLiteral("650"));
    m_editor->cmbVideoEncoder->setFocus();
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Down); // MPEG-4
    EXPECT_EQ(stored(QStringLiteral("paraTargetSize")), QString());
    EXPECT_FALSE(m_editor->cmbTargetSize->isEnabled());
    EXPECT_TRUE(m_editor->cmbVideoBitRate->isEnabled());
}

// Keep original greys what does not apply to a copied stream, with the reason as its tool tip;
// another encoder opens the boxes again.
TEST_F(ParameterEditorTest, KeepOriginalGreysWhatDoesNotApply) {
    m_editor->loadProfile(0);
    m_window.activateWindow();
    const QList<QComboBox*> picture{m_editor->cmbVideoSize,   m_editor->cmbVideoBitRate,
                                    m_editor->cmbFrameRate,   m_editor->cmbZoom,
                                    m_editor->cmbDeinterlace, m_editor->cmbVideoQuality,
                                    m_editor->cmbTargetSize};
    const QList<QComboBox*> sound{m_editor->cmbSamplerate, m_editor->cmbAudioBitRate,
                                  m_editor->cmbChannel, m_editor->cmbVolume, m_editor->cmbLoudness};
    for (QComboBox* encoder : {m_editor->cmbVideoEncoder, m_editor->cmbAudioEncoder}) {
        encoder->setFocus();
        QTest::keyClick(m_window.windowHandle(), Qt::Key_End); // Keep original
    }
    EXPECT_EQ(stored(QStringLiteral("paraVideoEncoder")), QStringLiteral("copy"));
    EXPECT_EQ(stored(QStringLiteral("paraAudioEncoder")), QStringLiteral("copy"));
    for (QComboBox* c : picture) {
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        EXPECT_TRUE(c->toolTip().contains(ParameterEditor::KeptPictureHint));
    }
    for (QComboBox* c : sound) {
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        EXPECT_TRUE(c->toolTip().contains(ParameterEditor::KeptSoundHint));
    }
    m_editor->cmbVideoEncoder->setFocus();
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Home); // H264
    for (QComboBox* c : picture) {
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
        EXPECT_FALSE(c->toolTip().contains(ParameterEditor::KeptPictureHint));
    }
}

// The loudness choice: what is stored shows, Off when nothing (or a value of no entry) is; Tab
// from the volume reaches it and the arrow keys store each value at once; both boxes tell that
// the volume applies on top.
TEST_F(ParameterEditorTest, LoudnessChoiceIsShownAndStoredByKeyboard) {
    m_editor->loadProfile(0);
    EXPECT_EQ(m_editor->cmbLoudness->currentText(), QStringLiteral("Off"));
    EXPECT_EQ(stored(QStringLiteral("paraLoudness")), QStringLiteral("<missing>"));
    store(QStringLiteral("paraLoudness"), QStringLiteral("-16"));
    m_editor->loadProfile(0);
    EXPECT_EQ(m_editor->cmbLoudness->currentText(), QStringLiteral("-16 LUFS"));
    EXPECT_EQ(m_editor->cmbLoudness->currentData(Qt::ToolTipRole).toString(),
              QStringLiteral("Web"));
    EXPECT_TRUE(m_editor->cmbLoudness->toolTip().contains(QLatin1String("-23 LUFS (EBU R128)")));
    store(QStringLiteral("paraLoudness"), QStringLiteral("-20"));
    m_editor->loadProfile(0);
    EXPECT_EQ(m_editor->cmbLoudness->currentText(), QStringLiteral("Off"));
    for (QComboBox* c : {m_editor->cmbVolume, m_editor->cmbLoudness}) {
        EXPECT_TRUE(c->toolTip().contains(QLatin1String("on top of the loudness")));
    }

    m_window.activateWindow();
    m_editor->cmbVolume->setFocus();
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), m_editor->cmbLoudness);
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Down);
    EXPECT_EQ(stored(QStringLiteral("paraLoudness")), QStringLiteral("-23"));
    QTest::keyClick(m_window.windowHandle(), Qt::Key_End);
    EXPECT_EQ(stored(QStringLiteral("paraLoudness")), QStringLiteral("-14"));
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Home);
    EXPECT_EQ(stored(QStringLiteral("paraLoudness")), QString());
}

TEST_F(ParameterEditorTest, ProfileWithoutVideoEncoderListGreysTheVideoGroup) {
    m_editor->loadProfile(1);
    for (QComboBox* c : {m_editor->cmbVideoSize, m_editor->cmbVideoEncoder,
                         m_editor->cmbVideoBitRate, m_editor->cmbFrameRate, m_editor->cmbZoom}) {
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    }
    for (QComboBox* c : {m_editor->cmbSamplerate, m_editor->cmbAudioEncoder,
                         m_editor->cmbAudioBitRate, m_editor->cmbChannel, m_editor->cmbVolume}) {
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    }
    // An empty size list stays enabled; an empty audio encoder list greys the audio group.
    m_editor->loadProfile(2);
    EXPECT_TRUE(m_editor->cmbVideoSize->isEnabled());
    EXPECT_EQ(m_editor->cmbVideoSize->count(), 0);
    EXPECT_FALSE(m_editor->cmbAudioBitRate->isEnabled());
    EXPECT_FALSE(m_editor->cmbChannel->isEnabled());
    // A missing section greys both.
    m_editor->loadProfile(55);
    EXPECT_FALSE(m_editor->cmbVideoEncoder->isEnabled());
    EXPECT_FALSE(m_editor->cmbAudioEncoder->isEnabled());
    EXPECT_EQ(m_editor->cmbVideoSize->currentText(), QStringLiteral("320x240"));
}

struct SizeCase {
    const char* typed;
    const char* message;     // "" when no box is shown
    const char* caption;     // of the box
    const char* storedSize;  // "<missing>" when nothing is stored; a rejection stores the entry
                             // the box falls back to
    const char* storedIndex; // likewise
    const char* textAfter;   // the combo's text afterwards
};

TEST_F(ParameterEditorTest, FrameSizeCheck) {
    const SizeCase cases[] = {
        {"642x481", "Frame Size must be a multiple of 2.\nThe correct value:642x480",
         "Input Error!", "642x480", "0", "642x480"},
        {"1x1", "Frame Size must be a multiple of 2.\nThe correct value:2x2", "Input Error!", "2x2",
         "0", "2x2"},
        {"0x480", "Frame Size must be a multiple of 2.\nThe correct value:2x480", "Input Error!",
         "2x480", "0", "2x480"},
        {"640x480", "", "", "640x480", "1", "640x480"},
        {"700x400", "", "", "700x400", "0", "700x400"},
        {"320x", "Frame Size is not a valid value!", "", "640x480", "1", "640x480"},
        {"x240", "Frame Size is not a valid value!", "", "640x480", "1", "640x480"},
        {"320240", "Frame Size is not a valid value!", "", "640x480", "1", "640x480"},
        {"-320x240", "Frame Size is not a valid value!", "", "640x480", "1", "640x480"},
        {"As Source", "", "", "<missing>", "<missing>", "As Source"},
        // Out of every encoder's range: refused with the key and the range named.
        {"99999999999x99999999999", "Frame Size is not a valid value!", "", "640x480", "1",
         "640x480"},
        {"8194x480", "paraVideoSize=8194x480 is out of range: width and height go from 2 to 8192.",
         "", "640x480", "1", "640x480"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.typed);
        QFile::remove(m_settings);
        m_dialogs.shown.clear();
        m_editor->loadProfile(0);
        m_editor->cmbVideoSize->setEditText(QString::fromUtf8(c.typed));
        m_editor->commitFrameSize();
        if (*c.message) {
            ASSERT_EQ(m_dialogs.shown.size(), 1);
            EXPECT_EQ(m_dialogs.shown[0].text, QString::fromUtf8(c.message));
            if (*c.caption) {
                EXPECT_EQ(m_dialogs.shown[0].caption, QString::fromUtf8(c.caption));
            } else {
                EXPECT_EQ(m_dialogs.shown[0].caption, QApplication::applicationName());
            }
        } else {
            EXPECT_TRUE(m_dialogs.shown.isEmpty());
        }
        EXPECT_EQ(stored(QStringLiteral("paraVideoSize")), QString::fromUtf8(c.storedSize));
        EXPECT_EQ(stored(QStringLiteral("iVideoSize")), QString::fromUtf8(c.storedIndex));
        EXPECT_EQ(m_editor->cmbVideoSize->currentText(), QString::fromUtf8(c.textAfter));
    }
}

TEST_F(ParameterEditorTest, LeavingTheFrameSizeCommitsItAndChoosingStoresTheEntry) {
    m_editor->loadProfile(0);
    choose(m_editor->cmbVideoSize, 2);
    EXPECT_EQ(stored(QStringLiteral("paraVideoSize")), QStringLiteral("as source"));
    EXPECT_EQ(stored(QStringLiteral("iVideoSize")), QStringLiteral("2"));

    // Typed, then left with Tab along the focus chain.
    replaceTextOf(m_editor->cmbVideoSize);
    type(QStringLiteral("642x481"));
    EXPECT_EQ(stored(QStringLiteral("paraVideoSize")), QStringLiteral("as source"));
    press(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), m_editor->cmbVideoSize);
    EXPECT_EQ(stored(QStringLiteral("paraVideoSize")), QStringLiteral("642x480"));
    EXPECT_EQ(m_editor->cmbVideoSize->currentText(), QStringLiteral("642x480"));
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].caption, QStringLiteral("Input Error!"));

    // Left by a click into another box.
    m_dialogs.shown.clear();
    replaceTextOf(m_editor->cmbVideoSize);
    type(QStringLiteral("1x1"));
    clickInto(m_editor->cmbVideoBitRate);
    // The check comes once the click is over (its box must not take the click's release).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return stored(QStringLiteral("paraVideoSize")) == QStringLiteral("2x2"); }, 2000));
    EXPECT_EQ(stored(QStringLiteral("iVideoSize")), QStringLiteral("0"));
    EXPECT_EQ(m_dialogs.texts(),
              QStringList{"Frame Size must be a multiple of 2.\nThe correct value:2x2"});
    // A typed size that names an entry: the combo box selects that entry as it is left.
    replaceTextOf(m_editor->cmbVideoSize);
    type(QStringLiteral("640x480"));
    press(Qt::Key_Tab);
    EXPECT_EQ(stored(QStringLiteral("paraVideoSize")), QStringLiteral("640x480"));
    EXPECT_EQ(stored(QStringLiteral("iVideoSize")), QStringLiteral("1"));
    EXPECT_EQ(m_editor->cmbVideoSize->currentIndex(), 1);

    // Return commits without leaving.
    m_dialogs.shown.clear();
    replaceTextOf(m_editor->cmbVideoSize);
    type(QStringLiteral("700x400"));
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), m_editor->cmbVideoSize);
    EXPECT_EQ(stored(QStringLiteral("paraVideoSize")), QStringLiteral("700x400"));
    EXPECT_TRUE(m_dialogs.shown.isEmpty());

    // Opening the drop-down is not leaving the box.
    replaceTextOf(m_editor->cmbVideoSize);
    type(QStringLiteral("98x98"));
    m_editor->cmbVideoSize->showPopup();
    EXPECT_EQ(stored(QStringLiteral("paraVideoSize")), QStringLiteral("700x400"));
    m_editor->cmbVideoSize->hidePopup();
}

TEST_F(ParameterEditorTest, RejectedValueLeavesTheBoxShowingWhatIsStored) {
    m_editor->loadProfile(0);
    // A frame size without a height: the second entry is shown and stored.
    replaceTextOf(m_editor->cmbVideoSize);
    type(QStringLiteral("320x"));
    press(Qt::Key_Tab);
    EXPECT_EQ(messages(), QStringList{"Frame Size is not a valid value!"});
    EXPECT_EQ(m_editor->cmbVideoSize->currentText(), QStringLiteral("640x480"));
    EXPECT_EQ(stored(QStringLiteral("paraVideoSize")), QStringLiteral("640x480"));
    EXPECT_EQ(stored(QStringLiteral("iVideoSize")), QStringLiteral("1"));

    // An emptied bit rate box: likewise with the bit rate's second entry.
    m_dialogs.shown.clear();
    replaceTextOf(m_editor->cmbVideoBitRate);
    type(QStringLiteral("9"));
    press(Qt::Key_Backspace);
    EXPECT_EQ(messages(), QStringList{"Video BitRate is not a valid value!"});
    EXPECT_EQ(m_editor->cmbVideoBitRate->currentText(), QStringLiteral("768"));
    EXPECT_EQ(stored(QStringLiteral("paraVideoBitRate")), QStringLiteral("768"));
    EXPECT_EQ(stored(QStringLiteral("iVideoBitRate")), QStringLiteral("1"));

    // A list with one entry has no second one to fall back to: the box shows the stored value.
    m_editor->loadProfile(1);
    m_dialogs.shown.clear();
    store(QStringLiteral("paraAudioBitRate"), QStringLiteral("112"), 1);
    replaceTextOf(m_editor->cmbAudioBitRate);
    type(QStringLiteral("5"));
    press(Qt::Key_Backspace);
    EXPECT_EQ(messages(), QStringList{"Audio BitRate is not a valid value!"});
    EXPECT_EQ(stored(QStringLiteral("paraAudioBitRate"), 1), QStringLiteral("5"));
    EXPECT_EQ(m_editor->cmbAudioBitRate->currentText(), QStringLiteral("5"));
}

TEST_F(ParameterEditorTest, TypedBitRateIsStoredAtEveryKey) {
    m_editor->loadProfile(0);
    QStringList seen;
    QObject::connect(m_editor->cmbVideoBitRate->lineEdit(), &QLineEdit::textEdited, [&] {
        seen << stored(QStringLiteral("paraVideoBitRate")) + "/" +
                    stored(QStringLiteral("iVideoBitRate"));
    });
    replaceTextOf(m_editor->cmbVideoBitRate);
    type(QStringLiteral("1200"));
    EXPECT_EQ(seen, (QStringList{"1/-1", "12/-1", "120/-1", "1200/-1"}));
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    EXPECT_EQ(m_dialogs.beeps, 0);

    for (int i = 0; i < 4; ++i) {
        press(Qt::Key_Backspace);
    }
    EXPECT_EQ(messages(), QStringList{"Video BitRate is not a valid value!"});
    EXPECT_EQ(m_editor->cmbVideoBitRate->currentText(), QStringLiteral("768"));
    EXPECT_EQ(stored(QStringLiteral("paraVideoBitRate")), QStringLiteral("768"));
}

TEST_F(ParameterEditorTest, NumericKeyFiltersDropOtherKeysWithMessageAndBeep) {
    m_editor->loadProfile(0);
    replaceTextOf(m_editor->cmbAudioBitRate);
    type(QStringLiteral("9.5"));
    EXPECT_EQ(m_editor->cmbAudioBitRate->currentText(), QStringLiteral("95"));
    EXPECT_EQ(messages(), QStringList{"Please enter numerical."});
    EXPECT_EQ(m_dialogs.beeps, 1);
    EXPECT_EQ(stored(QStringLiteral("paraAudioBitRate")), QStringLiteral("95"));
    // A decimal entry chosen from the list is stored.
    choose(m_editor->cmbAudioBitRate, 1);
    EXPECT_EQ(stored(QStringLiteral("paraAudioBitRate")), QStringLiteral("96.5"));
    EXPECT_EQ(stored(QStringLiteral("iAudioBitRate")), QStringLiteral("1"));

    // The video bit rate typed as in the report: "1500a".
    m_dialogs.shown.clear();
    replaceTextOf(m_editor->cmbVideoBitRate);
    type(QStringLiteral("1500a"));
    EXPECT_EQ(m_editor->cmbVideoBitRate->currentText(), QStringLiteral("1500"));
    EXPECT_EQ(messages(), QStringList{"Please enter numerical."});
    EXPECT_EQ(m_dialogs.beeps, 2);
    EXPECT_EQ(stored(QStringLiteral("paraVideoBitRate")), QStringLiteral("1500"));

    m_dialogs.shown.clear();
    replaceTextOf(m_editor->cmbSamplerate);
    type(QStringLiteral("a"));
    EXPECT_EQ(m_editor->cmbSamplerate->currentText(), QStringLiteral("44100"));
    EXPECT_EQ(messages(), QStringList{"Please enter numerical."});
}

TEST_F(ParameterEditorTest, FrameSizeKeyFilter) {
    m_editor->loadProfile(0);
    replaceTextOf(m_editor->cmbVideoSize);
    press(Qt::Key_Backspace);
    EXPECT_EQ(m_editor->cmbVideoSize->currentText(), QString());
    type(QStringLiteral("a"));
    EXPECT_EQ(m_editor->cmbVideoSize->currentText(), QString());
    EXPECT_EQ(m_dialogs.beeps, 1);
    type(QStringLiteral("x"));
    EXPECT_EQ(m_editor->cmbVideoSize->currentText(), QStringLiteral("x"));
    press(Qt::Key_Backspace);
    // As typed in the report: letters and a second x are dropped, each with a beep.
    type(QStringLiteral("80a0xx600"));
    EXPECT_EQ(m_editor->cmbVideoSize->currentText(), QStringLiteral("800x600"));
    EXPECT_EQ(m_dialogs.beeps, 3);
    type(QStringLiteral("X"));
    EXPECT_EQ(m_editor->cmbVideoSize->currentText(), QStringLiteral("800x600"));
    EXPECT_EQ(m_dialogs.beeps, 4);
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

TEST_F(ParameterEditorTest, ChoicesStoreThroughTheLabelTables) {
    m_editor->loadProfile(0);
    struct Case {
        QComboBox* combo;
        int index;
        const char* indexKey;
        const char* paraKey;
        const char* value; // "<missing>": only the index is stored
    };
    const Case cases[] = {
        {m_editor->cmbVolume, 2, "iVolume", "paraVolume", "384"},
        {m_editor->cmbChannel, 2, "iChannel", "paraChannel", "2"},
        {m_editor->cmbVideoEncoder, 0, "iVideoEncoder", "paraVideoEncoder", "libx264"},
        {m_editor->cmbAudioEncoder, 1, "iAudioEncoder", "paraAudioEncoder", "libmp3lame"},
        {m_editor->cmbFrameRate, 1, "iFrameRate", "paraFrameRate", "29.97"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paraKey);
        choose(c.combo, c.index);
        EXPECT_EQ(stored(QString::fromLatin1(c.indexKey)), QString::number(c.index));
        EXPECT_EQ(stored(QString::fromLatin1(c.paraKey)), QString::fromLatin1(c.value));
    }
    // Entries no table knows keep the stored value and store only the index.
    choose(m_editor->cmbVolume, 3);       // 110%
    choose(m_editor->cmbChannel, 3);      // "Mono 1 channel"
    choose(m_editor->cmbVideoEncoder, 2); // "H.265"
    EXPECT_EQ(stored(QStringLiteral("iVolume")), QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("paraVolume")), QStringLiteral("384"));
    EXPECT_EQ(stored(QStringLiteral("paraChannel")), QStringLiteral("2"));
    EXPECT_EQ(stored(QStringLiteral("iVideoEncoder")), QStringLiteral("2"));
    EXPECT_EQ(stored(QStringLiteral("paraVideoEncoder")), QStringLiteral("libx264"));
}

TEST_F(ParameterEditorTest, DefaultRestoresTheCataloguesChoices) {
    store(QStringLiteral("paraVideoSize"), QStringLiteral("100x100"));
    store(QStringLiteral("paraZoom"), QStringLiteral("pan"));
    store(QStringLiteral("paraDeinterlace"), QStringLiteral("Off"));
    store(QStringLiteral("paraLoudness"), QStringLiteral("-14"));
    m_editor->loadProfile(0);
    m_editor->restoreDefaults();
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    const std::pair<const char*, const char*> expected[] = {
        {"paraVideoSize", "640x480"},
        {"iVideoSize", "1"},
        {"paraVideoBitRate", "1000"},
        {"iVideoBitRate", "2"},
        {"paraFrameRate", "29.97"},
        {"iFrameRate", "1"},
        {"paraVideoEncoder", "mpeg4"},
        {"iVideoEncoder", "1"},
        {"paraZoom", "lbox"}, // the shipped zoom: the picture keeps its shape
        {"paraDeinterlace", "Auto"},
        {"paraAudioBitRate", "96.5"},
        {"iAudioBitRate", "1"},
        {"paraSampleRate", "48000"},
        {"iSampleRate", "1"},
        {"paraAudioEncoder", "libmp3lame"},
        {"iAudioEncoder", "1"},
        {"paraChannel", "2"},
        {"iChannel", "2"},
        {"paraVolume", "256"},
        {"iVolume", "1"},
        {"paraLoudness", ""},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(stored(QString::fromLatin1(key)), QString::fromLatin1(value)) << key;
    }
    EXPECT_EQ(m_editor->cmbVideoSize->currentText(), QStringLiteral("640x480"));
}

TEST_F(ParameterEditorTest, DefaultStoresARestoredAsSourceSize) {
    IniFile(m_catalogue)
        .writeString(QStringLiteral("formatInfo0"), QStringLiteral("iVideoSize"),
                     QStringLiteral("2"));
    store(QStringLiteral("paraVideoSize"), QStringLiteral("100x100"));
    store(QStringLiteral("iVideoSize"), QStringLiteral("0"));
    m_editor->loadProfile(0);
    m_editor->restoreDefaults();
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    EXPECT_EQ(m_editor->cmbVideoSize->currentText(), QStringLiteral("as source"));
    EXPECT_EQ(stored(QStringLiteral("paraVideoSize")), QStringLiteral("as source"));
    EXPECT_EQ(stored(QStringLiteral("iVideoSize")), QStringLiteral("2"));
}

TEST_F(ParameterEditorTest, DefaultLeavesAGreyedGroupAlone) {
    m_editor->loadProfile(1);
    m_editor->restoreDefaults();
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    for (const char* key :
         {"paraVideoSize", "iVideoSize", "paraVideoBitRate", "iFrameRate", "paraFrameRate",
          "iVideoEncoder", "paraVideoEncoder", "paraZoom", "paraDeinterlace"}) {
        EXPECT_EQ(stored(QString::fromLatin1(key), 1), QStringLiteral("<missing>")) << key;
    }
    EXPECT_EQ(stored(QStringLiteral("paraAudioEncoder"), 1), QStringLiteral("libmp3lame"));
    EXPECT_EQ(stored(QStringLiteral("paraVolume"), 1), QStringLiteral("256"));
    EXPECT_FALSE(m_editor->cmbVideoSize->isEnabled());
}

TEST_F(ParameterEditorTest, DropDownsShowAllEntriesAtOnce) {
    m_editor->loadProfile(0);
    EXPECT_GE(m_editor->cmbVolume->maxVisibleItems(), m_editor->cmbVolume->count());
    EXPECT_GE(m_editor->cmbVideoSize->maxVisibleItems(), m_editor->cmbVideoSize->count());
    // Pick-only entries are drawn by the program, 18 pixels high.
    QStyleOptionViewItem option;
    option.initFrom(m_editor->cmbVolume);
    EXPECT_EQ(m_editor->cmbVolume->itemDelegate()
                  ->sizeHint(option, m_editor->cmbVolume->model()->index(0, 0))
                  .height(),
              18);
}

} // namespace
} // namespace quarn
