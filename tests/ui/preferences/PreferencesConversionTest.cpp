// The preferences and the output row as a user meets them: choose snapshot formats and quality
// in Tools > Preference, pick another output folder with Brows, convert a real file, take a
// snapshot in the progress window, and find exactly the chosen files.
#include "conversion/BatchService.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "ui/app/WinMain.h"
#include "ui/conversion/WinProgress.h"
#include "ui/preferences/WinPreference.h"

#include "Fixtures.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quarn;

namespace {

constexpr int H264Profile = 103;

TEST(PreferencesConversion, ChosenSnapshotFilesAndOutputFolder) {
    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    dir.copyShippedSettings();
    const QString settingsFile = dir.file("quarnmkvconverter.ini");
    {
        IniFile ini(settingsFile);
        ini.writeString(settings::Section, settings::OutPutDir, dir.file("first"));
        ini.writeString(settings::Section, settings::SnapOutPutDir, dir.file("snaps"));
        ini.writeInteger(settings::Section, settings::FormatCode, H264Profile);
        ini.writeString("formatInfo103", "paraVideoSize", "320x240");
    }
    TfrmMain w(dir.path());
    w.openFolder = [](const QString&) {};
    w.show();

    // Tools > Preference: JPG only, full size only, quality 80.
    TfrmPreference* prefs = w.showPreferences(false);
    auto clickMark = [](QAbstractButton* b) {
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(7, b->height() / 2));
    };
    clickMark(prefs->ckBmp);
    clickMark(prefs->ckSmallSize);
    prefs->trcCmp->setValue(80);
    QTest::mouseClick(prefs->btnOk, Qt::LeftButton);
    EXPECT_FALSE(prefs->isVisible());
    EXPECT_EQ(settings::jpgCmp(IniFile(settingsFile)), 80);

    // Brows: another output folder.
    dialogs.folderAnswers.enqueue(dir.file("second"));
    QTest::mouseClick(w.findChild<QPushButton*>("btnBrows"), Qt::LeftButton);
    EXPECT_EQ(w.edDirectory()->text(), dir.file("second"));

    dialogs.fileAnswers.enqueue({fixtures::h264AacMp4()});
    w.Add();
    // The snapshot button, pressed once a picture is shown.
    bool snapped = false;
    QObject::connect(w.batch(), &BatchService::rowProgress, [&] {
        if (!snapped && !w.ConversionPreview.isNull()) {
            snapped = true;
            w.progressWindow()->findChild<QToolButton*>("imgbtnSnap")->click();
        }
    });
    w.Start();
    EXPECT_TRUE(snapped);
    EXPECT_EQ(QDir(dir.file("snaps")).entryList(QDir::Files), QStringList{"Snapshot_full.jpg"});
    QImageReader jpeg(dir.file("snaps/Snapshot_full.jpg"));
    EXPECT_EQ(jpeg.format(), "jpeg");
    EXPECT_EQ(QDir(dir.file("second")).entryList(QDir::Files), QStringList{"h264_aac_(new).mp4"});
    EXPECT_FALSE(QDir(dir.file("first")).exists() &&
                 !QDir(dir.file("first")).entryList(QDir::Files).isEmpty());
    dialogs.answers.enqueue(true);
    w.close();
}

} // namespace
