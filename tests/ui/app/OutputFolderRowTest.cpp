// The main window's output-folder row on the real settings file: every change of the field is
// stored, Brows stores only a different folder, Open shows the stored folder.
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "ui/app/WinMain.h"

#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace quarn;

namespace {

class OutputFolderRowTest : public ::testing::Test {
protected:
    QString settingsPath() const { return dir.file("quarnmkvconverter.ini"); }
    QByteArray settingsBytes() const {
        QFile f(settingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString storedFolder() const { return settings::outputDir(IniFile(settingsPath())); }
    void click(TfrmMain& w, const char* button) {
        QTest::mouseClick(w.findChild<QPushButton*>(button), Qt::LeftButton);
    }

    test::TempDir dir;
    test::ScriptedDialogs dialogs;
};

TEST_F(OutputFolderRowTest, EveryChangeIsStoredAndBrowsOnlyADifferentFolder) {
    TfrmMain w(dir.path());
    QStringList opened;
    w.openFolder = [&](const QString& f) { opened << f; };
    w.show();
    // The showing fills the field, and that change is stored too.
    EXPECT_EQ(w.edDirectory()->text(), settings::defaultFolder());
    EXPECT_TRUE(w.edDirectory()->isReadOnly());
    EXPECT_TRUE(IniFile(settingsPath()).keyExists(settings::Section, settings::OutPutDir));
    EXPECT_EQ(storedFolder(), settings::defaultFolder());

    // Brows at the field's folder; the same folder or a cancelled chooser writes nothing.
    const QByteArray before = settingsBytes();
    dialogs.folderAnswers.enqueue(w.edDirectory()->text());
    click(w, "btnBrows");
    EXPECT_EQ(dialogs.lastFolder, settings::defaultFolder());
    click(w, "btnBrows");
    EXPECT_EQ(settingsBytes(), before);

    dialogs.folderAnswers.enqueue(dir.file("out"));
    click(w, "btnBrows");
    EXPECT_EQ(w.edDirectory()->text(), dir.file("out"));
    EXPECT_EQ(storedFolder(), dir.file("out"));

    // Open shows the stored folder; a field of two characters or fewer opens nothing.
    click(w, "btnOpen");
    EXPECT_EQ(opened, QStringList{dir.file("out")});
    w.edDirectory()->setText("/a");
    EXPECT_EQ(storedFolder(), "/a");
    click(w, "btnOpen");
    EXPECT_EQ(opened.size(), 1);
    dialogs.answers.enqueue(true);
    w.close();
}

} // namespace
