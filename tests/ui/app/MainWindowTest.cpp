// The main window on real widgets: caption, skins and their persistence, the exit question.
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "ui/app/WinAbout.h"
#include "ui/app/WinMain.h"
#include "ui/catalogue/FormatPicker.h"
#include "ui/conversion/MediaList.h"
#include "ui/widgets/Skins.h"
#include "ui/widgets/WindowFit.h"

#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace quarn;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { initAppearanceResources(); }

    QString settingsPath() const { return dir.file("quarnmkvconverter.ini"); }
    void writeSettings(const QByteArray& text) {
        QFile f(settingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    int storedSkin() const { return settings::skinIndex(IniFile(settingsPath())); }
    QList<QAction*> checkedSkins(TfrmMain& w) const {
        QList<QAction*> checked;
        for (int i = 1; i <= SkinCount; ++i) {
            QAction* a = w.action(QStringLiteral("Skin%1").arg(i) + QLatin1Char('1'));
            if (a && a->isChecked()) {
                checked << a;
            }
        }
        return checked;
    }

    test::TempDir dir;
    test::ScriptedDialogs dialogs;
};

TEST_F(MainWindowTest, CaptionMenusAndClientArea) {
    TfrmMain w(dir.path());
    w.show();
    EXPECT_EQ(w.windowTitle(), "Quarn MKV Converter" + buildVersionText());
    EXPECT_EQ(w.centralWidget()->size(), QSize(770, 524));
    for (const char* name :
         {"Add1", "Remove1", "Clear1", "Start1", "Exit1", "Crop1", "Trim1", "WaterMark1",
          "CheckAll1", "UncheckAll1", "ReverseCheck1", "Check1", "Uncheck1", "Preference1", "Help2",
          "WebSite1", "SupportandContact1", "About1"}) {
        EXPECT_NE(w.action(name), nullptr) << name;
    }
    EXPECT_EQ(w.action("WaterMark1")->text(), "&Video Effect && Water Mark");
    EXPECT_FALSE(w.mmoLog()->isVisible());
    EXPECT_EQ(w.findChildren<QPushButton*>(QString(), Qt::FindChildrenRecursively).size() >= 7,
              true);
    // No settings file: output folder and profile defaults.
    EXPECT_EQ(w.edDirectory()->text(), settings::defaultFolder());
    EXPECT_EQ(w.CurrentFormatCode, 1);
    EXPECT_EQ(w.CurrentFormatName, "iPod Video MPEG-4");
    dialogs.answers.enqueue(true);
    w.close();
}

TEST_F(MainWindowTest, SkinChoicePersistsAndTheCheckedEntryDoesNothing) {
    TfrmMain w(dir.path());
    w.show();
    w.updateSkinChecks();
    ASSERT_EQ(checkedSkins(w).size(), 1);
    EXPECT_EQ(checkedSkins(w).first()->text(), "Default");
    EXPECT_EQ(currentSkin(), 0);

    int shows = 0;
    QObject::connect(&w, &TfrmMain::shown, [&] { ++shows; });
    w.action("Skin21")->trigger(); // Gray
    EXPECT_EQ(storedSkin(), 1);
    EXPECT_EQ(currentSkin(), 1);
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(checkedSkins(w).size(), 1);
    EXPECT_EQ(checkedSkins(w).first()->text(), "Gray");

    // The already checked entry: no hide/show, no write (a write would fail on a read-only file).
    QFile::setPermissions(settingsPath(), QFile::ReadOwner);
    EXPECT_NO_THROW(w.action("Skin21")->trigger());
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(currentSkin(), 1);
    QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::WriteOwner);
    dialogs.answers.enqueue(true);
    w.close();
    applySkin(0);
}

TEST_F(MainWindowTest, OutOfRangeSkinStartsDefaultWithNoCheck) {
    writeSettings("[settings]\nskinIndex=9\n");
    TfrmMain w(dir.path());
    EXPECT_EQ(currentSkin(), 0);
    w.updateSkinChecks();
    EXPECT_TRUE(checkedSkins(w).isEmpty());
    w.chooseSkin(0); // not checked, so it is applied and stored
    EXPECT_EQ(storedSkin(), 0);
}

TEST_F(MainWindowTest, SkinsDiffer) {
    QStringList sheets;
    for (int i = 0; i < SkinCount; ++i) {
        sheets << skinStyleSheet(i);
        EXPECT_FALSE(sheets.last().contains('@')) << "unfilled colour in skin " << i;
    }
    sheets.removeDuplicates();
    EXPECT_EQ(sheets.size(), SkinCount);
    EXPECT_EQ(skinCaption(6), "Light blue");
}

TEST_F(MainWindowTest, NoToTheExitQuestionKeepsTheWindowOpen) {
    writeSettings("[settings]\nOutPutDir=/tmp/out\n");
    TfrmMain w(dir.path());
    w.show();
    EXPECT_EQ(w.edDirectory()->text(), "/tmp/out");
    const QByteArray before = [&] {
        QFile f(settingsPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    dialogs.answers.enqueue(false);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].caption, "Warning");
    EXPECT_EQ(dialogs.shown[0].text, "Do you really want to exit?");
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Question);
    QFile f(settingsPath());
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);

    // "Brows" stores the chosen folder at once and shows it.
    dialogs.folderAnswers.enqueue(dir.file("chosen"));
    w.findChild<QPushButton*>("btnBrows")->click();
    EXPECT_EQ(w.edDirectory()->text(), dir.file("chosen"));
    EXPECT_EQ(settings::outputDir(IniFile(settingsPath())), dir.file("chosen"));

    // After an accepted upgrade the window closes without asking.
    w.ClosingForUpgrade = true;
    EXPECT_TRUE(w.close());
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(MainWindowTest, AboutBox) {
    TfrmMain w(dir.path());
    w.show();
    TfrmAbout* about = w.showAbout(false);
    // The size drawn, wider where the address needs it: the address reads whole.
    EXPECT_EQ(about->height(), 190);
    EXPECT_GE(about->width(), 360);
    EXPECT_GE(about->lblLink()->width(), about->lblLink()->sizeHint().width());
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(about->lblProduct()->text(), "Quarn MKV Converter" + buildVersionText());
    EXPECT_EQ(about->lblLink()->text(), w.globalObject()->HomePage());
    EXPECT_EQ(w.showAbout(false), about); // reused
    about->close();
    dialogs.answers.enqueue(true);
    w.close();
}

TEST_F(MainWindowTest, EditionNamesAreSetBeforeTheSettingsFileIsPlaced) {
    // A data folder nobody can write (not even a privileged user): the settings file moves to
    // the user's configuration folder, the one quarnconvert reads too, whatever the name.
    qputenv("XDG_CONFIG_HOME", dir.file("config").toUtf8());
    QApplication::setApplicationName(QString::fromLatin1(editionInfo(Edition::Video).productName));
    TfrmMain w(QStringLiteral("/proc"));
    EXPECT_EQ(QApplication::applicationName(), "Quarn MKV Converter");
    EXPECT_EQ(w.globalObject()->SettingsFile(), dir.file("config/quarn/quarnmkvconverter.ini"));
    dialogs.answers.enqueue(true);
    w.close();
}

// A settings file that cannot be read or written (a folder in its place, a link to nowhere):
// one message, and a window that goes on working on its defaults.
TEST_F(MainWindowTest, AnUnusableSettingsFileGivesOneMessageAndTheDefaults) {
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"a folder", [](const QString& path) { QDir().mkpath(path); }},
        {"a dangling link",
         [](const QString& path) { QFile::link(path + ".nowhere/x.ini", path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir here;
        const QString path = here.file("quarnmkvconverter.ini");
        c.make(path);
        dialogs.shown.clear();
        {
            TfrmMain w(here.path());
            w.show();
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.CurrentFormatCode, 1);
            EXPECT_EQ(w.edDirectory()->text(), settings::defaultFolder());
            // Commands that store a choice go on too.
            w.chooseSkin(2);
            w.formatPicker()->dropButtonClicked();
            EXPECT_TRUE(w.formatPicker()->list()->isVisible());
            w.formatPicker()->hideList();
            dialogs.answers.enqueue(true);
            w.close();
        }
        EXPECT_EQ(dialogs.shown.size(), 2) << dialogs.texts().join('\n').toStdString();
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_TRUE(dialogs.shown.first().text.contains(path))
            << dialogs.shown.first().text.toStdString();
        EXPECT_EQ(dialogs.shown.last().text, "Do you really want to exit?");
    }

    // Installed: the settings live in the user's folder, where a folder took the file's place;
    // the defaults are the shipped settings of the data folder.
    test::TempDir installed;
    const QString share = installed.file("share/quarn");
    QDir().mkpath(share);
    QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/quarnmkvconverter.ini"),
                share + "/quarnmkvconverter.ini");
    qputenv("XDG_CONFIG_HOME", installed.file("config").toUtf8());
    QDir().mkpath(installed.file("config/quarn/quarnmkvconverter.ini"));
    dialogs.shown.clear();
    TfrmMain w(share);
    w.show();
    EXPECT_EQ(w.CurrentFormatName, "MKV - Matroska Video (*.mkv)");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.contains("config/quarn/quarnmkvconverter.ini"));
    dialogs.answers.enqueue(true);
    w.close();
    qunsetenv("XDG_CONFIG_HOME");
}

TEST_F(MainWindowTest, PickerAndOutputFolderFieldKeepTheirBackgroundUnderEverySkin) {
    const QColor background(246, 247, 248);
    for (int skin = 0; skin < SkinCount; ++skin) {
        SCOPED_TRACE(skin);
        writeSettings("[settings]\nskinIndex=" + QByteArray::number(skin) + "\n");
        TfrmMain w(dir.path());
        w.show();
        w.formatPicker()->dropButtonClicked();
        QListWidget* list = w.formatPicker()->list();
        ASSERT_TRUE(list->isVisible());
        // Away from text, frame and rows: the right end of the memo and the field, the list's
        // empty bottom corner.
        const QImage memo = w.formatPicker()->memo()->grab().toImage();
        EXPECT_EQ(QColor(memo.pixel(memo.width() - 6, memo.height() / 2)), background);
        const QImage field = w.edDirectory()->grab().toImage();
        EXPECT_EQ(QColor(field.pixel(field.width() - 6, field.height() / 2)), background);
        const QImage rows = list->viewport()->grab().toImage();
        EXPECT_EQ(QColor(rows.pixel(rows.width() - 3, rows.height() - 3)), background);
        dialogs.answers.enqueue(true);
        w.close();
    }
    applySkin(0);
}

// At the size the window opens at, with every skin, each option box shows its entry whole:
// the window is as wide as its boxes ask, and each box gets what it asks for. With a font
// large enough for the boxes, not the designed client area, to decide the window's width.
TEST_F(MainWindowTest, AtItsDefaultSizeEveryOptionBoxShowsItsEntryWhole) {
    const QFont shipped = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(shipped); });
    QFont large = shipped;
    large.setPointSize(13);
    QApplication::setFont(large);
    for (int skin = 0; skin < SkinCount; ++skin) {
        SCOPED_TRACE(skin);
        writeSettings("[settings]\nskinIndex=" + QByteArray::number(skin) + "\n");
        TfrmMain w(dir.path());
        w.show();
        QApplication::processEvents();
        const QList<FittingComboBox*> boxes = w.findChildren<FittingComboBox*>();
        ASSERT_GE(boxes.size(), 10);
        for (const FittingComboBox* box : boxes) {
            if (!box->isVisible() || box->isEditable()) {
                continue;
            }
            EXPECT_EQ(box->shownText(), box->currentText())
                << box->objectName().toStdString() << " is " << box->width() << " pixels wide";
        }
        dialogs.answers.enqueue(true);
        w.close();
    }
    applySkin(0);
}

} // namespace
