// The preferences dialog on real widgets and the real settings file: showing, coupling rules,
// Default, OK, Cancel, Browse and Open; and its priority reaching the encoder at Start.
#include "conversion/BatchService.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "ui/app/WinMain.h"
#include "ui/preferences/WinPreference.h"

#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "UrlRecorder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace quarn;

namespace {

class PreferenceTest : public ::testing::Test {
protected:
    QString settingsPath() const { return dir.file("quarnmkvconverter.ini"); }
    void writeSettings(const QByteArray& text) {
        QFile f(settingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray settingsBytes() const {
        QFile f(settingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int stored(const QString& key) const {
        return IniFile(settingsPath()).readInteger(settings::Section, key, -99);
    }
    // Opens the dialog as Tools > Preference does (a fresh showing reloads the file).
    void open() {
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    // A click on a check box's or radio button's mark, where a user aims.
    static void clickMark(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, button->height() / 2));
    }
    // A key as the window system delivers it: to the widget that has the focus.
    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    QString checkedPriority() const {
        for (auto* radio : dlg.rdGrpPriority->findChildren<QRadioButton*>()) {
            if (radio->isChecked()) {
                return radio->text();
            }
        }
        return QString();
    }
    // Small, Full, BMP, JPG as "1010".
    QString boxes() const {
        QString s;
        for (QCheckBox* b : {dlg.ckSmallSize, dlg.ckFullSize, dlg.ckBmp, dlg.ckJpg}) {
            s += b->isChecked() ? '1' : '0';
        }
        return s;
    }

    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    TfrmPreference dlg{IniFile(settingsPath())};
};

TEST_F(PreferenceTest, ShowingReadsEveryKey) {
    writeSettings("[settings]\nSnapOutPutDir=/tmp/snaps\nsnapFullSize=0\nsnapSmallSize=1\n"
                  "snapBmp=1\nsnapJpg=0\njpgCmp=77\npriority=3\nCheckUpdates=0\n"
                  "SimultaneousTasks=2\n");
    open();
    EXPECT_EQ(dlg.size(), QSize(480, 444));
    EXPECT_EQ(dlg.windowTitle(), "Preference");
    EXPECT_EQ(dlg.edtSnapDirectory->text(), "/tmp/snaps");
    EXPECT_TRUE(dlg.edtSnapDirectory->isReadOnly());
    EXPECT_EQ(boxes(), "1010");
    EXPECT_FALSE(dlg.spedCmp->isEnabled());
    EXPECT_FALSE(dlg.trcCmp->isEnabled());
    EXPECT_EQ(dlg.spedCmp->value(), 77);
    EXPECT_EQ(dlg.trcCmp->value(), 77);
    EXPECT_EQ(checkedPriority(), "Lowest");
    EXPECT_EQ(dlg.cmbSimultaneous->currentText(), "2");
    EXPECT_FALSE(dlg.ckCheckUpdates->isChecked());
    dlg.reject();
}

TEST_F(PreferenceTest, AbsentKeysShowTheDefaultsAndNormalPriority) {
    open();
    EXPECT_EQ(dlg.edtSnapDirectory->text(), settings::defaultFolder());
    EXPECT_EQ(boxes(), "1111");
    EXPECT_TRUE(dlg.spedCmp->isEnabled());
    EXPECT_EQ(dlg.spedCmp->value(), 30);
    EXPECT_EQ(checkedPriority(), "Normal");
    EXPECT_EQ(dlg.cmbSimultaneous->currentText(), "1");
    EXPECT_TRUE(dlg.ckCheckUpdates->isChecked());
    EXPECT_TRUE(dlg.ckRestoreList->isChecked());
    dlg.reject();
    EXPECT_FALSE(QFile::exists(settingsPath())); // showing and Cancel write nothing
}

TEST_F(PreferenceTest, CouplingRules) {
    struct Case {
        const char* stored; // Small, Full, BMP, JPG as the file holds them
        const char* click;  // boxes clicked in order
        const char* after;
        bool qualityEnabled;
    };
    const Case cases[] = {
        {"1011", "S", "1011", true},  // the only size stays checked
        {"0111", "F", "0111", true},  // likewise Full Size
        {"1111", "F", "1011", true},  // with both checked one may go
        {"1110", "B", "1110", false}, // the only format stays checked
        {"1101", "J", "1101", true},  // likewise JPG, and the quality stays enabled
        {"1111", "J", "1110", false}, // JPG off disables the quality controls
        {"1111", "JJ", "1111", true}, // and on again enables them
        {"1110", "J", "1111", true},
        {"0000", "", "1001", true}, // a file with none checked still shows one of each
    };
    for (const Case& c : cases) {
        writeSettings(QStringLiteral("[settings]\nsnapSmallSize=%1\nsnapFullSize=%2\nsnapBmp=%3\n"
                                     "snapJpg=%4\n")
                          .arg(c.stored[0])
                          .arg(c.stored[1])
                          .arg(c.stored[2])
                          .arg(c.stored[3])
                          .toUtf8());
        open();
        for (const char* k = c.click; *k; ++k) {
            QCheckBox* box = *k == 'S'   ? dlg.ckSmallSize
                             : *k == 'F' ? dlg.ckFullSize
                             : *k == 'B' ? dlg.ckBmp
                                         : dlg.ckJpg;
            clickMark(box);
        }
        EXPECT_EQ(boxes(), c.after) << c.stored << " click " << c.click;
        EXPECT_EQ(dlg.spedCmp->isEnabled(), c.qualityEnabled) << c.stored << " click " << c.click;
        EXPECT_EQ(dlg.trcCmp->isEnabled(), c.qualityEnabled) << c.stored << " click " << c.click;
        dlg.reject();
    }
    // The rules hold when the program sets a box, too.
    open();
    dlg.ckBmp->setChecked(false);
    dlg.ckJpg->setChecked(false);
    EXPECT_TRUE(dlg.ckJpg->isChecked());
    dlg.reject();
}

TEST_F(PreferenceTest, TrackBarAndSpinEditStayEqual) {
    open();
    dlg.trcCmp->setFocus();
    key(Qt::Key_End);
    EXPECT_EQ(dlg.trcCmp->value(), 100);
    EXPECT_EQ(dlg.spedCmp->value(), 100);
    dlg.spedCmp->setFocus();
    key(Qt::Key_Down);
    EXPECT_EQ(dlg.spedCmp->value(), 99);
    EXPECT_EQ(dlg.trcCmp->value(), 99);
    // Typing is off: the value only steps.
    QTest::keyClicks(QApplication::focusWidget(), "5");
    EXPECT_EQ(dlg.spedCmp->value(), 99);
    EXPECT_FALSE(dlg.spedCmp->toolTip().isEmpty());
    dlg.reject();
}

TEST_F(PreferenceTest, DefaultThenCancelLeavesTheFileAlone) {
    writeSettings("[settings]\nSnapOutPutDir=/tmp/snaps\nsnapFullSize=0\njpgCmp=77\npriority=0\n"
                  "SimultaneousTasks=0\n");
    const QByteArray before = settingsBytes();
    open();
    EXPECT_EQ(dlg.cmbSimultaneous->currentText(), "Automatic");
    QTest::mouseClick(dlg.btnDefault, Qt::LeftButton);
    EXPECT_EQ(dlg.edtSnapDirectory->text(), settings::defaultFolder());
    EXPECT_EQ(boxes(), "0110");
    EXPECT_FALSE(dlg.spedCmp->isEnabled());
    EXPECT_EQ(dlg.spedCmp->value(), 20);
    EXPECT_EQ(dlg.trcCmp->value(), 20);
    EXPECT_EQ(checkedPriority(), "Normal");
    EXPECT_EQ(dlg.cmbSimultaneous->currentText(), "1");
    QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(settingsBytes(), before);
}

TEST_F(PreferenceTest, OkWritesEveryValue) {
    writeSettings("[settings]\nSnapOutPutDir=\n");
    open();
    // An empty folder reads as the default folder, as a missing one does.
    EXPECT_EQ(dlg.edtSnapDirectory->text(), settings::defaultFolder());
    clickMark(dlg.ckSmallSize);
    clickMark(dlg.ckBmp);
    dlg.spedCmp->setFocus();
    key(Qt::Key_Up);
    clickMark(dlg.rdGrpPriority->findChild<QRadioButton*>("rdPriority0"));
    clickMark(dlg.ckCheckUpdates);
    clickMark(dlg.ckRestoreList);
    // The last choice of the list, "Automatic", stores 0.
    dlg.cmbSimultaneous->setFocus();
    key(Qt::Key_End);
    EXPECT_EQ(dlg.cmbSimultaneous->currentText(), "Automatic");
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    const IniFile ini(settingsPath());
    // An empty folder field stores the default folder.
    EXPECT_EQ(settings::snapOutputDir(ini), settings::defaultFolder());
    EXPECT_EQ(stored(settings::SnapSmallSize), 0);
    EXPECT_EQ(stored(settings::SnapFullSize), 1);
    EXPECT_EQ(stored(settings::SnapBmp), 0);
    EXPECT_EQ(stored(settings::SnapJpg), 1);
    EXPECT_EQ(stored(settings::JpgCmp), 31);
    EXPECT_EQ(stored(settings::Priority), 0);
    EXPECT_EQ(stored(settings::CheckUpdates), 0);
    EXPECT_EQ(stored(settings::RestoreList), 0);
    EXPECT_EQ(stored(settings::SimultaneousTasks), 0);
}

TEST_F(PreferenceTest, ReopeningAfterCancelShowsTheStoredValues) {
    writeSettings("[settings]\njpgCmp=40\npriority=2\n");
    open();
    clickMark(dlg.ckJpg);
    clickMark(dlg.ckFullSize);
    clickMark(dlg.rdGrpPriority->findChild<QRadioButton*>("rdPriority0"));
    dlg.trcCmp->setValue(90);
    QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    open();
    EXPECT_EQ(boxes(), "1111");
    EXPECT_TRUE(dlg.spedCmp->isEnabled());
    EXPECT_EQ(dlg.spedCmp->value(), 40);
    EXPECT_EQ(checkedPriority(), "Lower");
    dlg.reject();
}

TEST_F(PreferenceTest, PriorityOutsideTheChoicesSelectsNoneAndOkKeepsIt) {
    writeSettings("[settings]\npriority=7\n");
    open();
    EXPECT_EQ(checkedPriority(), "");
    EXPECT_EQ(dlg.priorityIndex(), -1);
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    EXPECT_EQ(stored(settings::Priority), 7);
}

TEST_F(PreferenceTest, BrowseStoresAtOnceAndTheSameFolderWritesNothing) {
    writeSettings("[settings]\nSnapOutPutDir=/tmp/snaps\n");
    open();
    // The folder already shown: nothing is written.
    const QByteArray before = settingsBytes();
    dialogs.folderAnswers.enqueue("/tmp/snaps");
    QTest::mouseClick(dlg.btnBrows, Qt::LeftButton);
    EXPECT_EQ(dialogs.lastFolder, "/tmp/snaps"); // the chooser starts at the field's folder
    EXPECT_EQ(settingsBytes(), before);
    // A cancelled chooser changes nothing either.
    QTest::mouseClick(dlg.btnBrows, Qt::LeftButton);
    EXPECT_EQ(settingsBytes(), before);
    EXPECT_EQ(dlg.edtSnapDirectory->text(), "/tmp/snaps");
    // Another folder is stored at once and kept by Cancel.
    dialogs.folderAnswers.enqueue(dir.file("new snaps"));
    QTest::mouseClick(dlg.btnBrows, Qt::LeftButton);
    EXPECT_EQ(dlg.edtSnapDirectory->text(), dir.file("new snaps"));
    QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    EXPECT_EQ(settings::snapOutputDir(IniFile(settingsPath())), dir.file("new snaps"));
    open();
    EXPECT_EQ(dlg.edtSnapDirectory->text(), dir.file("new snaps"));
    dlg.reject();
}

TEST_F(PreferenceTest, OpenHandsTheStoredFolderToTheDesktopServiceAsAFileAddress) {
    // A folder name that a command line would split or run: it must arrive whole, unrun.
    const QString folder = dir.file("snaps; touch pwned && echo \"x\"");
    writeSettings(QStringLiteral("[settings]\nSnapOutPutDir=%1\n").arg(folder).toUtf8());
    test::UrlRecorder files(QStringLiteral("file"));
    open();
    QTest::mouseClick(dlg.btnOpen, Qt::LeftButton);
    ASSERT_EQ(files.urls.size(), 1);
    EXPECT_EQ(files.urls[0], QUrl::fromLocalFile(folder));
    EXPECT_EQ(files.urls[0].toLocalFile(), folder);
    EXPECT_FALSE(QFile::exists(dir.file("pwned")));
    EXPECT_FALSE(QFile::exists("pwned"));
    dlg.reject();

    // A field of two characters or fewer opens nothing.
    writeSettings("[settings]\nSnapOutPutDir=/a\n");
    open();
    dlg.edtSnapDirectory->setText("/a");
    QTest::mouseClick(dlg.btnOpen, Qt::LeftButton);
    EXPECT_EQ(files.urls.size(), 1);
    dlg.reject();
}

TEST_F(PreferenceTest, MenuOpensOneKeptDialogAndItsPriorityReachesTheEncoder) {
    TfrmMain w(dir.path());
    w.show();
    QAction* entry = w.action("Preference1");
    ASSERT_TRUE(entry->isEnabled());
    EXPECT_EQ(entry->text(), "&Preference");
    TfrmPreference* prefs = w.showPreferences(false);
    EXPECT_EQ(w.showPreferences(false), prefs); // kept
    // Absent priority: "Normal", and Start runs the worker at normal priority.
    w.batch()->setPriority(TThreadPriority::Idle);
    w.Start(); // no checked row: only the warning, after the priority was set
    EXPECT_EQ(w.batch()->priority(), TThreadPriority::Normal);
    clickMark(prefs->rdGrpPriority->findChild<QRadioButton*>("rdPriority3"));
    QTest::mouseClick(prefs->btnOk, Qt::LeftButton);
    w.Start();
    EXPECT_EQ(w.batch()->priority(), TThreadPriority::Lowest);
    dialogs.answers.enqueue(true);
    w.close();
}

} // namespace
