// The folder chooser "Brows" on a real folder tree: where it starts, when OK is enabled, the
// CD-ROM refusal, its result; and both of its users going through the real dialogs service.
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "ui/app/WinMain.h"
#include "ui/preferences/WinPreference.h"
#include "ui/widgets/directory.h"

#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

using namespace quarn;

namespace {

class FolderChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a", "b", "b/inner"}) {
            ASSERT_TRUE(QDir().mkpath(dir.file(name)));
        }
    }

    // Clicks a folder's row in the tree, as the mouse would, once the tree shows it.
    static void clickFolder(TfmDirectory& d, const QString& path,
                            Qt::MouseButton button = Qt::LeftButton) {
        auto* model = qobject_cast<QFileSystemModel*>(d.stview_selectdir->model());
        const QModelIndex index = model->index(path);
        ASSERT_TRUE(index.isValid()) << path.toStdString();
        d.stview_selectdir->scrollTo(index);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !d.stview_selectdir->visualRect(index).isEmpty(); }, 5000));
        QTest::mouseClick(d.stview_selectdir->viewport(), button, {},
                          d.stview_selectdir->visualRect(index).center());
    }

    // Runs `step` on the modal dialog that the next exec() shows.
    static void whenModal(std::function<void(TfmDirectory&)> step) {
        QTimer::singleShot(0, [step] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<TfmDirectory*>(w); d && d->isVisible()) {
                    step(*d);
                    if (d->isVisible()) {
                        d->reject(); // ends the modal loop when the step did not
                    }
                    return;
                }
            }
            ADD_FAILURE() << "no folder chooser shown";
        });
    }

    test::TempDir dir;
};

TEST_F(FolderChooserTest, StartsAtTheCallersFolderWithOkForAnExistingFolder) {
    test::ScriptedDialogs dialogs;
    TfmDirectory d;
    d.prepare(dir.file("b/inner"));
    d.show();
    EXPECT_EQ(d.size(), QSize(322, 351));
    EXPECT_EQ(d.windowTitle(), "Brows");
    EXPECT_NE(d.findChild<QLabel*>()->text().indexOf("Please select an output directory:"), -1);
    EXPECT_EQ(d.btnOk->text(), "Ok");
    EXPECT_EQ(d.btnCancel->text(), "Cancel");
    EXPECT_EQ(d.selectedFolder(), dir.file("b/inner"));
    EXPECT_TRUE(d.btnOk->isEnabled());

    // A folder that does not exist yet: its nearest existing parent.
    d.prepare(dir.file("b/missing/deeper"));
    EXPECT_EQ(d.selectedFolder(), dir.file("b"));
    EXPECT_TRUE(d.btnOk->isEnabled());
    d.reject();
}

TEST_F(FolderChooserTest, TheStartFolderIsScrolledIntoViewOnceTheTreeHasListedIt) {
    // Many folders before it, so it lies far below the tree's first page.
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')))));
    }
    ASSERT_TRUE(QDir().mkpath(dir.file("z/inner")));
    TfmDirectory d;
    d.prepare(dir.file("z/inner"));
    d.show();
    // The tree lists folders on a thread of its own: each listing that reaches the start
    // folder's parents brings it back into view.
    QTreeView* tree = d.stview_selectdir;
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    const QModelIndex parent = model->index(dir.path());
    // Listed and sorted: "a", "b", "f00" … "f59", then "z" last.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model->rowCount(parent) == 63 && model->index(dir.file("z")).row() == 62; },
        5000));
    const auto inView = [&] {
        const QRect row = tree->visualRect(tree->currentIndex());
        return !row.isEmpty() && tree->viewport()->rect().contains(row);
    };
    tree->scrollToTop();
    ASSERT_FALSE(inView());
    emit model->directoryLoaded(dir.path());
    EXPECT_TRUE(inView());
    EXPECT_EQ(d.selectedFolder(), dir.file("z/inner"));
}

TEST_F(FolderChooserTest, OkIsEnabledExactlyForAnExistingFolder) {
    test::ScriptedDialogs dialogs;
    TfmDirectory d;
    d.prepare(dir.file("a"));
    d.show();
    // A folder that vanished after the tree listed it cannot be confirmed.
    ASSERT_TRUE(QDir(dir.file("b/inner")).removeRecursively());
    clickFolder(d, dir.file("b"));
    EXPECT_EQ(d.selectedFolder(), dir.file("b"));
    EXPECT_TRUE(d.btnOk->isEnabled());
    ASSERT_TRUE(QDir(dir.file("b")).removeRecursively());
    clickFolder(d, dir.file("b"));
    EXPECT_FALSE(d.btnOk->isEnabled());
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.chosenFolder(), "");
    // Right click selects, and the rule follows.
    clickFolder(d, dir.file("a"), Qt::RightButton);
    EXPECT_EQ(d.selectedFolder(), dir.file("a"));
    EXPECT_TRUE(d.btnOk->isEnabled());
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.chosenFolder(), dir.file("a"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(FolderChooserTest, ACdRomFolderIsRefusedAndTheDialogStaysOpen) {
    test::ScriptedDialogs dialogs;
    QApplication::setApplicationName("Quarn MKV Converter");
    TfmDirectory d;
    QStringList asked;
    d.isCdRom = [&](const QString& path) {
        asked << path;
        return path == dir.file("a");
    };
    d.prepare(dir.file("a"));
    d.show();
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{dir.file("a")});
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].caption, "Quarn MKV Converter");
    EXPECT_EQ(dialogs.shown[0].text,
              "Output folder cannot be located in CD-ROM.Please select another folder.");
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Information);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.chosenFolder(), "");
    // Another folder is taken.
    clickFolder(d, dir.file("b"));
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.chosenFolder(), dir.file("b"));
    // An ordinary folder is not on a CD.
    EXPECT_FALSE(isOnCdRom(dir.path()));
}

TEST_F(FolderChooserTest, CancelOrTheCloseBoxGiveNoFolderEvenAfterAnEarlierOk) {
    TfmDirectory d;
    whenModal([](TfmDirectory& shown) { QTest::mouseClick(shown.btnOk, Qt::LeftButton); });
    EXPECT_EQ(d.choose(dir.file("a")), dir.file("a"));
    whenModal([](TfmDirectory& shown) { shown.close(); });
    EXPECT_EQ(d.choose(dir.file("b")), "");
    EXPECT_EQ(d.chosenFolder(), "");
    whenModal([](TfmDirectory& shown) { QTest::mouseClick(shown.btnCancel, Qt::LeftButton); });
    EXPECT_EQ(d.choose(dir.file("b")), "");
}

TEST_F(FolderChooserTest, MainWindowAndPreferencesShareTheChooserThroughTheDialogsService) {
    // The real dialogs service: Brows shows the program's folder tree.
    IniFile(dir.file("quarnmkvconverter.ini"))
        .writeString(settings::Section, settings::OutPutDir, dir.file("b"));
    TfrmMain w(dir.path());
    w.show();
    TfmDirectory* first = nullptr;
    whenModal([&](TfmDirectory& shown) {
        first = &shown;
        EXPECT_EQ(shown.selectedFolder(), dir.file("b")); // the row's folder
        clickFolder(shown, dir.file("a"));
        QTest::mouseClick(shown.btnOk, Qt::LeftButton);
    });
    QTest::mouseClick(w.findChild<QPushButton*>("btnBrows"), Qt::LeftButton);
    EXPECT_EQ(w.edDirectory()->text(), dir.file("a"));
    EXPECT_EQ(settings::outputDir(IniFile(w.globalObject()->SettingsFile())), dir.file("a"));

    TfrmPreference* prefs = w.showPreferences(false);
    TfmDirectory* second = nullptr;
    whenModal([&](TfmDirectory& shown) {
        second = &shown;
        clickFolder(shown, dir.file("b"));
        QTest::mouseClick(shown.btnOk, Qt::LeftButton);
    });
    QTest::mouseClick(prefs->btnBrows, Qt::LeftButton);
    EXPECT_EQ(prefs->edtSnapDirectory->text(), dir.file("b"));
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    prefs->reject();
    w.ClosingForUpgrade = true; // closes without the (real) exit question
    w.close();
}

} // namespace
