// The media list and Start on the real main window, with real conversions of the fixtures.
#include "catalogue/CategoryTable.h"
#include "conversion/BatchService.h"
#include "conversion/Texts.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "media/TFFmpegVCL.h"
#include "ui/app/WinMain.h"
#include "ui/conversion/MediaList.h"
#include "ui/conversion/WinProgress.h"

#include "Fixtures.h"
#include "MediaCheck.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

using namespace quarn;

namespace {

constexpr int H264Profile = 103; // "H.264/MPEG-4 AVC Video (*.mp4)"
constexpr int Mp3Profile = 200;  // "MP3 MPEG Layer-3 Audio (*.mp3)"

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.copyShippedSettings();
        IniFile ini(settingsPath());
        ini.writeString(settings::Section, settings::OutPutDir, outDir());
        ini.writeInteger(settings::Section, settings::FormatCode, H264Profile);
        // Small pictures keep the suite quick.
        ini.writeString("formatInfo103", "paraVideoSize", "320x240");
        window = std::make_unique<TfrmMain>(dir.path());
        window->openFolder = [this](const QString& f) { openedFolders << f; };
        window->shutDown = [this] { ++shutdowns; };
        window->batch()->setProgressInterval(100);
        window->show();
    }

    void TearDown() override {
        dialogs.answers.enqueue(true);
        window->close();
    }

    QString settingsPath() const { return dir.file("quarnmkvconverter.ini"); }
    QString outDir() const { return dir.file("out"); }
    MediaListModel* model() const { return window->lvFiles()->model(); }
    QStringList outputs() const {
        return QDir(outDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    void add(const QStringList& files) {
        dialogs.fileAnswers.enqueue(files);
        window->Add();
    }

    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmMain> window;
    QStringList openedFolders;
    int shutdowns = 0;
};

TEST_F(ConversionTest, MediaListCommands) {
    // A second spelling of a listed path is another file here.
    const QString otherCase = dir.file("H264_AAC.mp4");
    QFile::copy(fixtures::h264AacMp4(), otherCase);
    add({fixtures::h264AacMp4(), fixtures::mpeg4Mp3Avi(), fixtures::randomBytes(), dir.path(),
         fixtures::h264VorbisMkv()});
    ASSERT_EQ(model()->rowCount(), 3); // unreadable file and folder left out
    EXPECT_EQ(model()->row(0).destination, "h264_aac_(new).mp4");
    EXPECT_EQ(model()->row(1).destination, "mpeg4_mp3_(new).mp4");
    EXPECT_EQ(model()->row(0).length, "3");
    EXPECT_EQ(model()->row(0).trimmedLength, "3");
    EXPECT_TRUE(model()->row(2).progress.isEmpty());
    EXPECT_EQ(model()->record(1)->SelectionIndex, 1);
    EXPECT_EQ(model()->record(0)->ZoomMode, "lbox"); // as shipped
    EXPECT_EQ(window->lvFiles()->selectedRow(), 0);
    EXPECT_TRUE(dialogs.lastFilter.startsWith("All Supported Video Formats ("));

    add({fixtures::h264AacMp4(), otherCase});
    ASSERT_EQ(model()->rowCount(), 4);
    EXPECT_EQ(model()->row(3).caption(), otherCase);

    // Reverse check on checked, unchecked, checked, checked.
    model()->setChecked(1, false);
    window->ReverseCheck();
    EXPECT_FALSE(model()->isChecked(0));
    EXPECT_TRUE(model()->isChecked(1));
    EXPECT_FALSE(model()->isChecked(2));

    // Remove the last row: the new last row is selected.
    window->lvFiles()->selectRow(3);
    window->Remove();
    EXPECT_EQ(model()->rowCount(), 3);
    EXPECT_EQ(window->lvFiles()->selectedRow(), 2);

    // "Check" without a selection changes nothing; the row commands are disabled then.
    window->lvFiles()->clearSelection();
    window->CheckSelected(true);
    EXPECT_FALSE(model()->isChecked(0));
    window->updateRowCommands();
    EXPECT_FALSE(window->action("Check1")->isEnabled());
    window->lvFiles()->selectRow(0);
    window->updateRowCommands();
    EXPECT_TRUE(window->action("Check1")->isEnabled());
    EXPECT_TRUE(window->action("Infomation1")->isEnabled());

    // Files dropped from the file manager follow Add's rules.
    emit window->lvFiles()->filesDropped(
        {dir.path(), fixtures::h264AacMp4(), fixtures::randomBytes(), fixtures::audioOnlyMp3()});
    ASSERT_EQ(model()->rowCount(), 4);
    EXPECT_EQ(model()->row(3).caption(), fixtures::audioOnlyMp3());

    window->Clear();
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_FALSE(window->batch()->running());
}

TEST_F(ConversionTest, StartWithoutCheckedRowsWarns) {
    add({fixtures::h264AacMp4()});
    window->UncheckAll();
    window->Start();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].caption, "Warning");
    EXPECT_EQ(dialogs.shown[0].text, "Please select a file by clicking the check box!");
    EXPECT_FALSE(window->batch()->running());
}

TEST_F(ConversionTest, CheckedRowsConvertOneAfterAnother) {
    add({fixtures::h264AacMp4(), fixtures::mpeg4Mp3Avi(), fixtures::h264VorbisMkv(),
         fixtures::mpeg2Mp2Ps()});
    model()->setChecked(1, false);
    // A row trimmed to start 1 s and last 2 s.
    model()->record(3)->TrimStart = 1000000;
    model()->record(3)->TrimLength = 2000000;

    QStringList progressTexts;
    QList<int> endedRows;
    QObject::connect(window->batch(), &BatchService::rowProgress,
                     [&] { progressTexts << window->progressWindow()->lblProgress()->text(); });
    QObject::connect(window->batch(), &BatchService::rowEnded, [&](int row) { endedRows << row; });
    window->Start();

    EXPECT_EQ(window->batch()->rows(), QList<int>({0, 2, 3}));
    EXPECT_EQ(endedRows, QList<int>({0, 2, 3}));
    progressTexts.removeDuplicates();
    EXPECT_EQ(progressTexts, QStringList({"[1/3]", "[2/3]", "[3/3]"}));
    for (int row : {0, 2, 3}) {
        EXPECT_EQ(model()->row(row).progress, "100%") << row;
    }
    EXPECT_TRUE(model()->row(1).progress.isEmpty());
    EXPECT_EQ(outputs(),
              QStringList({"h264_aac_(new).mp4", "h264_vorbis_(new).mp4", "mpeg2_mp2_(new).mp4"}));
    EXPECT_EQ(model()->row(3).destination, "mpeg2_mp2_(new).mp4");
    EXPECT_EQ(openedFolders, QStringList({outDir()}));
    EXPECT_EQ(shutdowns, 0);
    EXPECT_FALSE(window->batch()->running());
    EXPECT_FALSE(window->progressWindow()->isVisible());
    EXPECT_EQ(window->batch()->batchPercent(), 100);
    // The trimmed row's planned length is its trim.
    EXPECT_EQ(window->batch()->lastPlan()[2].length, 2000000);
    EXPECT_TRUE(dialogs.shown.isEmpty()); // a batch that fully succeeds shows nothing new

    const test::ProbedFile trimmed = test::ffprobe(outDir() + "/mpeg2_mp2_(new).mp4");
    ASSERT_TRUE(trimmed.ok) << trimmed.error.toStdString();
    EXPECT_NEAR(trimmed.duration, 2.0, 0.15);
    const test::ProbedFile full = test::ffprobe(outDir() + "/h264_aac_(new).mp4");
    ASSERT_TRUE(full.ok);
    EXPECT_EQ(full.first("video")->codec, "h264");
    EXPECT_EQ(full.first("audio")->codec, "aac");
    EXPECT_EQ(full.first("video")->width, 320);
    EXPECT_NEAR(full.duration, 3.0, 0.15);

    // Same sources again: new names, nothing overwritten.
    window->Start();
    EXPECT_EQ(outputs().size(), 6);
    EXPECT_TRUE(outputs().contains("h264_aac_(new_1).mp4"));
}

TEST_F(ConversionTest, CancelDuringTheSecondTaskLeavesOnlyTheFirstOutput) {
    add({fixtures::h264AacMp4(), fixtures::redThenBlue12s(), fixtures::mpeg4Mp3Avi()});
    // Make the second file slow enough to be caught running.
    IniFile(settingsPath()).writeString("formatInfo103", "paraVideoSize", "1280x720");
    QObject::connect(window->batch(), &BatchService::rowProgress, [&](int row) {
        if (row == 1 && window->progressWindow()->isVisible()) {
            window->progressWindow()->ckShutDown()->setChecked(true);
            QTimer::singleShot(0, window->progressWindow(), [this] {
                dialogs.answers.enqueue(true); // "Stop converting?" Yes
                window->progressWindow()->btnCancel()->click();
            });
        }
    });
    window->Start();
    EXPECT_EQ(model()->row(0).progress, "100%");
    EXPECT_EQ(model()->row(1).progress, "Stopped");
    EXPECT_EQ(model()->row(2).progress, "Not converted");
    EXPECT_EQ(outputs(), QStringList({"h264_aac_(new).mp4"}));
    EXPECT_TRUE(openedFolders.isEmpty());
    EXPECT_EQ(shutdowns, 0);
    // Only the stop question: nothing failed.
    EXPECT_EQ(dialogs.texts(), QStringList{TfrmProgress::StopQuestion});
    // The shut-down choice is kept for the next batch.
    EXPECT_TRUE(window->progressWindow()->ckShutDown()->isChecked());
}

TEST_F(ConversionTest, CancelClosesAtOnceAndTheStoppedTaskEndsLater) {
    add({fixtures::redThenBlue12s()});
    // x264 with its frame threads at work when Cancel comes.
    IniFile(settingsPath()).writeString("formatInfo103", "paraVideoSize", "640x360");
    struct AtCancel {
        bool clicked = false, working = false, progressShown = true;
        int ends = -1;
        QString row;
    } at;
    int ends = 0;
    bool commandsWhileEnding = true;
    QObject::connect(window->batch(), &BatchService::rowEnded, [&] {
        ++ends;
        commandsWhileEnding = window->centralWidget()->isEnabled() ||
                              window->menuBar()->isEnabled() ||
                              window->progressWindow()->isVisible();
    });
    QObject::connect(window->batch(), &BatchService::rowProgress, [&] {
        if (at.clicked || !window->progressWindow()->isVisible()) {
            return;
        }
        at.clicked = true;
        QTimer::singleShot(0, window->progressWindow(), [&] {
            dialogs.answers.enqueue(true); // "Stop converting?" Yes
            QTest::mouseClick(window->progressWindow()->btnCancel(), Qt::LeftButton);
            // The click has returned: the window is gone while the task has not ended yet.
            at.working = window->batch()->running();
            at.progressShown = window->progressWindow()->isVisible();
            at.ends = ends;
            at.row = model()->row(0).progress;
        });
    });
    QElapsedTimer clock;
    clock.start();
    window->Start();
    // A bound only a stop that hangs crosses.
    EXPECT_LT(clock.elapsed(), 120000);
    ASSERT_TRUE(at.clicked);
    EXPECT_TRUE(at.working);
    EXPECT_FALSE(at.progressShown);
    EXPECT_EQ(at.ends, 0);
    EXPECT_NE(at.row, "Stopped");
    // Until the end arrived the main window took no command (its event loop ran meanwhile).
    EXPECT_FALSE(commandsWhileEnding);
    // Start returned with the batch end: the row says so, nothing is left, no end action ran.
    EXPECT_FALSE(window->batch()->running());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(model()->row(0).progress, "Stopped");
    EXPECT_TRUE(outputs().isEmpty()) << outputs().join(", ").toStdString();
    EXPECT_TRUE(openedFolders.isEmpty());
    EXPECT_TRUE(window->centralWidget()->isEnabled());
    EXPECT_TRUE(window->menuBar()->isEnabled());
    EXPECT_EQ(dialogs.texts(), QStringList{TfrmProgress::StopQuestion});
}

TEST_F(ConversionTest, FailingLastTaskGetsNoEndActions) {
    // The garbled file opens (its container is whole) and fails in its conversion: nothing of
    // it decodes.
    add({fixtures::mpeg4Mp3Avi(), fixtures::garbledMkv()});
    ASSERT_EQ(model()->rowCount(), 2);
    QList<bool> failed;
    QObject::connect(window->batch(), &BatchService::rowEnded,
                     [&](int, TaskState state) { failed << (state == TaskState::Failed); });
    window->Start();
    EXPECT_EQ(failed, QList<bool>({false, true}));
    EXPECT_EQ(model()->row(0).progress, "100%");
    EXPECT_NE(model()->row(1).progress, "100%");
    EXPECT_EQ(model()->row(1).progress, "Failed");
    EXPECT_TRUE(openedFolders.isEmpty());
    // No half-written file under any name.
    EXPECT_EQ(outputs(), QStringList({"mpeg4_mp3_(new).mp4"}));
}

TEST_F(ConversionTest, ACutFileIsConvertedWithLossesAndTheRowSaysWhatWasLost) {
    add({fixtures::truncatedMp4()});
    window->Start();
    EXPECT_EQ(model()->row(0).progress, "Converted with losses");
    EXPECT_EQ(model()->row(0).outcome, RowOutcome::WithLosses);
    const QString lost = model()->row(0).errorText;
    EXPECT_TRUE(lost.startsWith("The file ends after 1.")) << lost.toStdString();
    EXPECT_TRUE(lost.contains("s are missing")) << lost.toStdString();
    EXPECT_EQ(model()->index(0, ColProgress).data(Qt::ToolTipRole).toString(), lost);
    // A screen reader tells it as the cell's description.
    EXPECT_EQ(model()->index(0, ColProgress).data(Qt::AccessibleDescriptionRole).toString(), lost);
    EXPECT_EQ(outputs(), QStringList({"truncated_(new).mp4"}));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "1 file was converted with losses:\n\ntruncated.mp4: " + lost);
}

TEST_F(ConversionTest, FailedRowsSayWhyAndTheBatchEndsWithASummary) {
    add({fixtures::h264AacMp4(), fixtures::videoOnly(), fixtures::audioOnlyMp3()});
    ASSERT_EQ(model()->rowCount(), 3);
    model()->setChecked(0, false);
    // An audio profile: the video-only file has nothing to convert.
    IniFile(settingsPath()).writeInteger(settings::Section, settings::FormatCode, Mp3Profile);
    const QString title = window->windowTitle();
    QStringList titles;
    QObject::connect(window->batch(), &BatchService::rowProgress,
                     [&] { titles << window->windowTitle(); });
    window->Start();

    EXPECT_TRUE(model()->row(0).progress.isEmpty());
    EXPECT_EQ(model()->row(1).progress, "Failed");
    EXPECT_EQ(model()->row(2).progress, "100%");
    EXPECT_EQ(outputs(), QStringList({"tone_(new).mp3"}));
    // The row's tool tip tells why, naming the file the user would have got.
    const QString why = model()->row(1).errorText;
    EXPECT_TRUE(why.contains("would hold no stream")) << why.toStdString();
    EXPECT_TRUE(why.contains("/video_only_(new).mp3")) << why.toStdString();
    EXPECT_FALSE(why.contains(".part")) << why.toStdString();
    for (int column = 0; column < ColCount; ++column) {
        EXPECT_EQ(model()->index(1, column).data(Qt::ToolTipRole).toString(), why);
    }
    EXPECT_EQ(model()->index(2, ColProgress).data(Qt::ToolTipRole).toString(), "100%");
    // One warning box lists the failed file with its error.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].caption, "Warning");
    EXPECT_EQ(dialogs.shown[0].text, "1 file could not be converted:\n\nvideo_only.mp4: " + why);
    // While the batch ran the caption led with its percentage; now it is as before.
    ASSERT_FALSE(titles.isEmpty());
    for (const QString& t : titles) {
        EXPECT_TRUE(QRegularExpression("^(\\d+)% - " + QRegularExpression::escape(title) + "$")
                        .match(t)
                        .hasMatch())
            << t.toStdString();
    }
    EXPECT_EQ(window->windowTitle(), title);

    // The failed cell is drawn on its tint in the skin's text colour.
    const QImage list = window->lvFiles()->viewport()->grab().toImage();
    const QRect failedCell = window->lvFiles()->visualRect(model()->index(1, ColProgress));
    const QRect doneCell = window->lvFiles()->visualRect(model()->index(2, ColProgress));
    EXPECT_EQ(list.pixelColor(failedCell.right() - 3, failedCell.center().y()), failedTint());
    EXPECT_NE(list.pixelColor(doneCell.right() - 3, doneCell.center().y()), failedTint());

    // The next Start clears the cells: under a video profile the same row converts.
    IniFile(settingsPath()).writeInteger(settings::Section, settings::FormatCode, H264Profile);
    model()->setChecked(2, false);
    QStringList firstSeen;
    QObject::connect(window->batch(), &BatchService::rowProgress, [&](int row) {
        if (row == 1 && firstSeen.isEmpty()) {
            firstSeen << model()->row(1).progress
                      << model()->index(1, ColProgress).data(Qt::ToolTipRole).toString();
        }
    });
    window->Start();
    ASSERT_EQ(firstSeen.size(), 2);
    EXPECT_TRUE(firstSeen[0].endsWith('%')) << firstSeen[0].toStdString();
    EXPECT_EQ(firstSeen[1], firstSeen[0]);
    EXPECT_EQ(model()->row(1).progress, "100%");
    EXPECT_TRUE(model()->row(1).errorText.isEmpty());
    EXPECT_EQ(dialogs.shown.size(), 1); // the whole batch converted: no new box
}

// A file that vanished between Add and Start fails its own row, named in the summary with the
// reason; the files before and after it convert. The same when it vanishes after its task was
// planned, as the encoder takes it.
TEST_F(ConversionTest, AFileGoneBeforeStartFailsItsRowAndTheOthersConvert) {
    const QString gone = dir.file("gone.avi");
    ASSERT_TRUE(QFile::copy(fixtures::mpeg4Mp3Avi(), gone));
    add({fixtures::h264AacMp4(), gone, fixtures::audioOnlyMp3()});
    ASSERT_EQ(model()->rowCount(), 3);
    ASSERT_TRUE(QFile::remove(gone));
    window->Start();

    EXPECT_EQ(model()->row(0).outcome, RowOutcome::Finished);
    EXPECT_EQ(model()->row(1).outcome, RowOutcome::Failed);
    EXPECT_EQ(model()->row(2).outcome, RowOutcome::Finished);
    EXPECT_EQ(outputs(), QStringList({"h264_aac_(new).mp4", "tone_(new).mp4"}));
    const QString why = model()->index(1, ColProgress).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(why.startsWith("Cannot open the file \"" + gone + "\": ")) << why.toStdString();
    EXPECT_TRUE(why.contains("No such file")) << why.toStdString();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "1 file could not be converted:\n\ngone.avi: " + why);

    // Planned, then gone before the encoder opens it: left out the same way.
    ASSERT_TRUE(QFile::copy(fixtures::mpeg4Mp3Avi(), gone));
    QSet<QString> taken;
    TlvFilesRecord job = *model()->record(1);
    const PlannedTask planned = window->batch()->plan(
        1, job, window->profiles()->current(), taken, [](const QString&) { return false; },
        [](const QString&) {});
    ASSERT_TRUE(QFile::remove(gone));
    const QList<BatchService::Refusal> refused = window->batch()->start({planned});
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0].row, 1);
    EXPECT_TRUE(refused[0].reason.startsWith("Cannot open the file"))
        << refused[0].reason.toStdString();
    EXPECT_FALSE(window->batch()->running());
}

TEST_F(ConversionTest, EachHookedTaskGetsTheEditsOfItsOwnRow) {
    const QString copy = dir.file("copy.mp4");
    QFile::copy(fixtures::h264AacMp4(), copy);
    add({fixtures::mpeg4Mp3Avi(), fixtures::h264AacMp4(), copy});
    model()->setChecked(0, false);
    model()->record(1)->Saturation = 0; // grey
    window->Start();
    ASSERT_EQ(window->batch()->rows(), QList<int>({1, 2}));
    ASSERT_EQ(model()->row(1).progress, "100%");
    ASSERT_EQ(model()->row(2).progress, "100%");

    const QImage grey = test::decodeFrame(outDir() + "/h264_aac_(new).mp4", 1.0);
    const QImage colour = test::decodeFrame(outDir() + "/copy_(new).mp4", 1.0);
    ASSERT_FALSE(grey.isNull());
    ASSERT_FALSE(colour.isNull());
    EXPECT_LT(test::colourfulness(grey), 4.0);
    EXPECT_GT(test::colourfulness(colour), 40.0);
}

TEST_F(ConversionTest, AnOutputFolderThatCannotBeCreatedSendsTheFileToTheDefaultFolder) {
    qputenv("HOME", dir.file("home").toUtf8());
    add({fixtures::mpeg4Mp3Avi()});
    // The folder becomes impossible after Add (a folder below a plain file can never be
    // created): Start meets it first.
    QFile blocker(dir.file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = dir.file("blocker/out");
    IniFile(settingsPath()).writeString(settings::Section, settings::OutPutDir, impossible);
    window->Start();

    const QString fallback = settings::defaultFolder();
    ASSERT_TRUE(fallback.startsWith(dir.file("home"))) << fallback.toStdString();
    EXPECT_EQ(dialogs.texts(), QStringList{"Cannot create output directory:" + impossible +
                                           ".It will create default directory " + fallback + "!"});
    EXPECT_EQ(model()->row(0).progress, "100%");
    EXPECT_EQ(QDir(fallback).entryList(QDir::Files | QDir::Hidden),
              QStringList{"mpeg4_mp3_(new).mp4"});
    EXPECT_EQ(settings::outputDir(IniFile(settingsPath())), fallback);
    EXPECT_EQ(window->edDirectory()->text(), fallback); // the field shows the folder in use
    EXPECT_EQ(openedFolders, QStringList{fallback});
}

// Two files at once through the window: each row its own progress and its own edits, the
// progress window on the lowest row still converting, unique names, end actions once at the end.
TEST_F(ConversionTest, TwoTasksAtOnceKeepEverythingTheBatchShowsRight) {
    IniFile(settingsPath()).writeInteger(settings::Section, settings::SimultaneousTasks, 2);
    // The same file name in another folder: both outputs want the same name.
    QDir().mkpath(dir.file("other"));
    const QString sameName = dir.file("other/h264_aac.mp4");
    QFile::copy(fixtures::h264AacMp4(), sameName);
    add({fixtures::h264AacMp4(), fixtures::mpeg4Mp3Avi(), sameName, fixtures::h264VorbisMkv()});
    ASSERT_EQ(model()->rowCount(), 4);
    model()->record(0)->Saturation = 0; // grey
    model()->record(2)->Brightness = 0; // black

    QSet<int> running;
    int mostAtOnce = 0;
    QStringList counters;
    bool sawBoth = false;
    // Two files converting: both names with their percents and both places; one file: its own
    // name and place.
    QObject::connect(window->batch(), &BatchService::rowProgress, [&](int row) {
        BatchService* control = window->batch();
        running.insert(row);
        mostAtOnce = std::max(mostAtOnce, int(running.size()));
        const QString shown = window->progressWindow()->lblOutput()->text();
        counters << window->progressWindow()->lblProgress()->text();
        const QList<int> now = control->runningRows();
        if (now.size() > 1) {
            sawBoth = true;
            for (int runningRow : now) {
                const QString name = QFileInfo(model()->row(runningRow).caption()).fileName();
                EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(name) + " \\d+%")
                                .match(shown)
                                .hasMatch())
                    << shown.toStdString();
            }
        } else if (row == control->followedRow()) {
            EXPECT_EQ(shown, shortFileCaption(model()->row(row).caption())) << "row " << row;
        }
    });
    QObject::connect(window->batch(), &BatchService::rowEnded,
                     [&](int row) { running.remove(row); });
    window->Start();

    EXPECT_EQ(mostAtOnce, 2);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(model()->row(row).progress, "100%") << row;
    }
    EXPECT_TRUE(sawBoth);
    counters.removeDuplicates();
    counters.removeAll(QString());
    ASSERT_FALSE(counters.isEmpty());
    EXPECT_TRUE(counters.contains("[1, 2/4]")) << counters.join(' ').toStdString();
    for (const QString& c : counters) {
        EXPECT_TRUE(QRegularExpression("^\\[[1-4](, [1-4])?/4\\]$").match(c).hasMatch())
            << c.toStdString();
    }
    EXPECT_EQ(outputs(), QStringList({"h264_aac_(new).mp4", "h264_aac_(new_1).mp4",
                                      "h264_vorbis_(new).mp4", "mpeg4_mp3_(new).mp4"}));
    for (const QString& name : outputs()) {
        const test::ProbedFile file = test::ffprobe(outDir() + "/" + name);
        ASSERT_TRUE(file.ok) << name.toStdString();
        EXPECT_NEAR(file.duration, 3.0, 0.15) << name.toStdString();
    }
    EXPECT_EQ(openedFolders, QStringList({outDir()}));
    EXPECT_EQ(shutdowns, 0);
    EXPECT_EQ(window->batch()->batchPercent(), 100);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Each hooked task got its own row's edits; the row without edits kept its colours.
    auto mean = [](const QImage& image, auto measure) {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4, ++n) {
                sum += measure(image.pixel(x, y));
            }
        }
        return sum / n;
    };
    auto colourfulness = [](QRgb p) {
        return std::abs(qRed(p) - qGreen(p)) + std::abs(qGreen(p) - qBlue(p));
    };
    auto level = [](QRgb p) { return qGray(p); };
    const QImage grey = test::decodeFrame(outDir() + "/h264_aac_(new).mp4", 1.0);
    const QImage black = test::decodeFrame(outDir() + "/h264_aac_(new_1).mp4", 1.0);
    const QImage colour = test::decodeFrame(outDir() + "/h264_vorbis_(new).mp4", 1.0);
    ASSERT_FALSE(grey.isNull() || black.isNull() || colour.isNull());
    EXPECT_LT(mean(grey, colourfulness), 4.0);
    EXPECT_GT(mean(grey, level), 40.0);
    EXPECT_LT(mean(black, level), 8.0);
    EXPECT_GT(mean(colour, colourfulness), 40.0);
}

TEST_F(ConversionTest, CancelWithTwoTasksAtOnceRemovesEveryUnfinishedOutput) {
    IniFile ini(settingsPath());
    ini.writeInteger(settings::Section, settings::SimultaneousTasks, 2);
    // Slow enough to be caught with both running.
    ini.writeString("formatInfo103", "paraVideoSize", "1280x720");
    const QString copy = dir.file("copy.mp4");
    QFile::copy(fixtures::redThenBlue12s(), copy);
    add({fixtures::redThenBlue12s(), copy, fixtures::mpeg4Mp3Avi()});
    QSet<int> started;
    QObject::connect(window->batch(), &BatchService::rowProgress, [&](int row) {
        started.insert(row);
        if (started.size() == 2 && window->progressWindow()->isVisible() &&
            !window->progressWindow()->isClosing()) {
            window->progressWindow()->ckShutDown()->setChecked(true);
            QTimer::singleShot(0, window->progressWindow(), [this] {
                dialogs.answers.enqueue(true); // "Stop converting?" Yes
                window->progressWindow()->btnCancel()->click();
            });
        }
    });
    window->Start();
    EXPECT_EQ(started, (QSet<int>{0, 1}));
    EXPECT_EQ(model()->row(0).progress, "Stopped");
    EXPECT_EQ(model()->row(1).progress, "Stopped");
    EXPECT_EQ(model()->row(2).progress, "Not converted");
    EXPECT_TRUE(outputs().isEmpty()) << outputs().join(", ").toStdString();
    EXPECT_TRUE(openedFolders.isEmpty());
    EXPECT_EQ(shutdowns, 0);
}

TEST(SimultaneousTasks, CountForTheSettingAndTheMachine) {
    PlannedTask audio;
    audio.output.vn = true;
    const PlannedTask video;
    const QList<PlannedTask> fourAudio{audio, audio, audio, audio};
    const QList<PlannedTask> mixed{audio, video, audio, video};
    struct Case {
        int setting, cores;
        QList<PlannedTask> tasks;
        int expected;
    };
    const Case cases[] = {
        {1, 8, mixed, 1},      {2, 8, mixed, 2},     {8, 8, mixed, 4}, // never above the tasks
        {0, 2, fourAudio, 2},  {0, 2, mixed, 1},     {0, 8, mixed, 4},
        {0, 6, mixed, 3},      {0, 1, fourAudio, 1}, {0, 1, mixed, 1},
        {0, 16, fourAudio, 4}, {0, 4, {audio}, 1},   {-3, 8, mixed, 4}, // negative: automatic
    };
    for (const Case& c : cases) {
        EXPECT_EQ(simultaneousTaskCount(c.setting, c.cores, c.tasks), c.expected)
            << "setting " << c.setting << " cores " << c.cores << " tasks " << c.tasks.size();
    }
}

TEST(CommandLineProfileMode, UsageErrors) {
    const QString file = fixtures::h264AacMp4();
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--profile", "103"}, "no files to convert"},
        {{"--profile", "abc", file}, "--profile needs a profile code"},
        {{"--profile", "999", file}, "no profile with code 999"},
        {{"--profile", "103", "--crop", "1,2", file}, "--crop needs T,L,B,R"},
        {{"--profile", "103", "--zoom", "wide", file}, "--zoom is one of"},
        {{"--profile", "103", "--set", "vcodec=mpeg4", file},
         "--set: no profile value or field of the job is called vcodec"},
        {{"--profile", "103", "--set", "paraColour=red", file},
         "--set: no profile value is called paraColour"},
        {{"--profile", "103", "--set", "brightness=9999", file},
         "--set: Invalid value '9999' for option 'brightness'"},
        {{"--profile", "103", "--set", "novalue", file}, "--set needs paraName=value"},
        {{"--profile", "103", "--trim-length", "0", file}, "--trim-length needs seconds"},
        {{"--profile", "103", "--bogus", file}, "unknown option --bogus"},
        {{"--profile", "103", "--jobs", "0", file}, "--jobs needs a number"},
        {{"--profile", "103", "--jobs", "many", file}, "--jobs needs a number"},
    };
    for (const auto& c : cases) {
        QProcess cli;
        cli.start(QStringLiteral(QUARN_BIN_DIR "/quarnconvert"), c.args);
        ASSERT_TRUE(cli.waitForFinished(30000));
        EXPECT_EQ(cli.exitCode(), 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(cli.readAllStandardError().contains(c.message)) << c.message;
    }
}

TEST_F(ConversionTest, CommandLineProfileModePlansWhatStartPasses) {
    const QStringList files{fixtures::h264AacMp4(), fixtures::audioOnlyMp3()};
    add(files);
    model()->record(0)->TrimStart = 500000;
    model()->record(0)->TrimLength = 1000000;
    model()->record(1)->CropLeft = 8; // no effect on audio, but part of the job

    QProcess cli;
    cli.start(QStringLiteral(QUARN_BIN_DIR "/quarnconvert"),
              QStringList{"--profile", QString::number(H264Profile), "--settings", settingsPath(),
                          "--trim-start", "0.5", "--trim-length", "1", "--print-options",
                          files[0]});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QList<QByteArray> printed = cli.readAllStandardOutput().trimmed().split('\n');

    QProcess cli2;
    cli2.start(QStringLiteral(QUARN_BIN_DIR "/quarnconvert"),
               QStringList{"--profile", QString::number(H264Profile), "--settings", settingsPath(),
                           "--crop", "0,8,0,0", "--print-options", files[1]});
    ASSERT_TRUE(cli2.waitForFinished(60000));
    ASSERT_EQ(cli2.exitCode(), 0) << cli2.readAllStandardError().toStdString();

    window->Start();
    const QList<PlannedTask>& plan = window->batch()->lastPlan();
    ASSERT_EQ(plan.size(), 2);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(QJsonDocument(plannedTaskJson(plan[0])).toJson(QJsonDocument::Compact), printed[0]);
    EXPECT_EQ(QJsonDocument(plannedTaskJson(plan[1])).toJson(QJsonDocument::Compact),
              cli2.readAllStandardOutput().trimmed());
    // The trim reached the encoder: start and length.
    EXPECT_EQ(plan[0].input.StartOffset, 500000);
    EXPECT_EQ(plan[0].input.DurationLimit, 1000000);
    EXPECT_EQ(model()->row(0).progress, "100%");
}

// A row whose watermark picture was deleted before Start fails with the reason instead of
// converting without its edits; the other row converts.
TEST_F(ConversionTest, AWatermarkPictureGoneBeforeStartFailsItsRow) {
    add({fixtures::h264AacMp4(), fixtures::mpeg4Mp3Avi()});
    ASSERT_EQ(model()->rowCount(), 2);
    const QString picture = dir.file("logo.bmp");
    QImage logo(16, 16, QImage::Format_RGB888);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(picture, "BMP"));
    model()->record(0)->WaterImage = picture;
    ASSERT_TRUE(QFile::remove(picture));
    window->Start();
    EXPECT_EQ(model()->row(0).outcome, RowOutcome::Failed);
    EXPECT_TRUE(
        model()->row(0).errorText.startsWith("Cannot open the watermark image \"" + picture))
        << model()->row(0).errorText.toStdString();
    EXPECT_EQ(model()->row(1).outcome, RowOutcome::Finished);
    EXPECT_EQ(outputs(), QStringList({"mpeg4_mp3_(new).mp4"}));
}

// A user who never touches the mouse: Ctrl+O adds, the format is chosen in the list by keys,
// Alt+S starts, Space pauses and resumes, Escape asks and No lets the batch go on. Every key
// goes to the widget that has the focus.
TEST_F(ConversionTest, AKeyboardOnlyJourneyAddsChoosesConvertsPausesAndResumes) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
    };
    const auto focusName = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                           : QStringLiteral("<none>");
    };
    dialogs.fileAnswers.enqueue({fixtures::redThenBlue12s()});
    key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(model()->rowCount(), 1);

    // Tab reaches the format field after the list and the options.
    bool listBefore = false;
    for (int i = 0; i < 60 && focusName() != "edt1"; ++i) {
        listBefore = listBefore || focusName() == "lvFiles";
        key(Qt::Key_Tab);
    }
    ASSERT_EQ(focusName(), "edt1");
    EXPECT_TRUE(listBefore);
    auto* list = window->findChild<QListWidget*>("lst1");
    ASSERT_NE(list, nullptr);
    // Another format: the sound category's first profile (MP3), then back to H.264.
    key(Qt::Key_F4);
    ASSERT_TRUE(list->isVisible());
    key(Qt::Key_End);
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(window->CurrentFormatCode, Mp3Profile);
    EXPECT_EQ(settings::formatCode(IniFile(settingsPath())), Mp3Profile);
    key(Qt::Key_Down, Qt::AltModifier);
    key(Qt::Key_Home);
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    for (int i = 0; i < 20 && list->currentItem()->text() != profileName(Edition::Mkv, H264Profile);
         ++i) {
        key(Qt::Key_Down);
    }
    key(Qt::Key_Return);
    ASSERT_EQ(window->CurrentFormatCode, H264Profile);

    struct Seen {
        QWidget *firstFocus = nullptr, *afterPause = nullptr, *afterResume = nullptr;
        QString speedPaused;
        bool asked = false, stillShown = false;
    } seen;
    bool driven = false;
    QObject::connect(window->batch(), &BatchService::rowProgress, [&] {
        if (std::exchange(driven, true)) {
            return;
        }
        QTimer::singleShot(0, window->progressWindow(), [&] {
            seen.firstFocus = QApplication::focusWidget();
            key(Qt::Key_Space);
            seen.afterPause = QApplication::focusWidget();
            seen.speedPaused = window->progressWindow()->lblSpeed()->text();
            key(Qt::Key_Space);
            seen.afterResume = QApplication::focusWidget();
            key(Qt::Key_Escape); // the question's answer: No
            seen.asked = dialogs.texts().contains(TfrmProgress::StopQuestion);
            seen.stillShown = window->progressWindow()->isVisible();
        });
    });
    // A mnemonic clicks its button as a short animation: the batch runs once it is over.
    key(Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return model()->row(0).outcome != RowOutcome::None; }, 120000));
    ASSERT_TRUE(driven);
    EXPECT_EQ(seen.firstFocus, window->progressWindow()->btnPause());
    EXPECT_EQ(seen.speedPaused, "Paused");
    EXPECT_EQ(seen.afterPause, window->progressWindow()->btnResume());
    EXPECT_EQ(seen.afterResume, window->progressWindow()->btnPause());
    EXPECT_TRUE(seen.asked);
    EXPECT_TRUE(seen.stillShown);
    EXPECT_EQ(model()->row(0).outcome, RowOutcome::Finished);
    EXPECT_EQ(outputs().size(), 1);
}

// A frame size typed with odd numbers, then Start clicked: the correction's box waits until the
// click is done (a box shown while the button is down takes its release and swallows the
// click), and the batch converts at the corrected size.
TEST_F(ConversionTest, StartAfterACorrectedFrameSizeConverts) {
    add({fixtures::h264AacMp4()});
    auto* size = window->findChild<QComboBox*>("cmbVideoSize");
    ASSERT_NE(size, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    size->setFocus(Qt::TabFocusReason);
    QTest::keyClick(size, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(size, "641x481");
    ASSERT_EQ(size->currentText(), "641x481");
    auto* start = window->findChild<QPushButton*>("btnStart");
    ASSERT_NE(start, nullptr);
    QTest::mousePress(start, Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join('\n').toStdString();
    QTest::mouseRelease(start, Qt::LeftButton);
    QTest::qWait(50);
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(dialogs.shown[0].text,
              "Frame Size must be a multiple of 2.\nThe correct value:640x480");
    EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(model()->row(0).outcome, RowOutcome::Finished);
    ASSERT_EQ(outputs(), QStringList({"h264_aac_(new).mp4"}));
    const test::ProbedFile probed = test::ffprobe(QDir(outDir()).filePath(outputs().first()));
    ASSERT_NE(probed.first("video"), nullptr);
    EXPECT_EQ(probed.first("video")->width, 640);
}

// A DV profile given a file with sound only: the row says so in the user's words and keeps the
// engine's text after them.
TEST_F(ConversionTest, AVideoProfileGivenOnlySoundSaysSo) {
    IniFile(settingsPath()).writeInteger(settings::Section, settings::FormatCode, 108); // DV NTSC
    add({fixtures::audioOnlyMp3()});
    window->Start();
    ASSERT_EQ(model()->row(0).outcome, RowOutcome::Failed);
    const QString why = model()->row(0).errorText;
    EXPECT_TRUE(why.startsWith("This profile needs a video stream; the file has only audio.\n\n"))
        << why.toStdString();
    EXPECT_TRUE(why.contains("Cannot write the header")) << why.toStdString();
    EXPECT_TRUE(outputs().isEmpty());
}

// A setting the profile's encoder refuses: the row names the setting to change in the user's
// words, whatever the engine's text says (it speaks of "width or height" in both cases).
TEST_F(ConversionTest, SettingsTheEncoderRefusesAreNamed) {
    const struct {
        int code;
        const char* key;
        const char* value;
        QString source;
        const char* words;
    } cases[] = {
        // No DV system has this size.
        {108, "paraVideoSize", "320x240", fixtures::h264AacMp4(),
         "The encoder cannot take the chosen frame size; choose another one in Video Options."},
        // WMA takes at most 48 kHz, and lists no rates the engine could have chosen from.
        {203, "paraSampleRate", "96000", fixtures::audioOnlyMp3(),
         "The encoder cannot take the chosen sample rate; choose another one in Audio Options."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        IniFile ini(settingsPath());
        ini.writeInteger(settings::Section, settings::FormatCode, c.code);
        ini.writeString(QStringLiteral("formatInfo%1").arg(c.code), c.key, c.value);
        window->Clear();
        add({c.source});
        window->Start();
        ASSERT_EQ(model()->row(0).outcome, RowOutcome::Failed);
        const QString why = model()->row(0).errorText;
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.words) + "\n\nError while opening encoder"))
            << why.toStdString();
        EXPECT_TRUE(outputs().isEmpty());
    }
}

// A profile with a loudness target: the progress window says the file's loudness is measured
// first, the percentages count that pass and never go back, and the file comes out at the
// target.
TEST_F(ConversionTest, ALoudnessTargetMeasuresFirstAndTheWindowSaysSo) {
    IniFile(settingsPath()).writeString("formatInfo103", "paraLoudness", "-16");
    add({fixtures::h264AacMp4()});
    QStringList barTexts;
    QList<int> percents;
    QObject::connect(window->batch(), &BatchService::rowProgress, [&](int, int percent) {
        barTexts << window->progressWindow()->progbarFile()->text();
        percents << percent;
    });
    window->Start();
    ASSERT_EQ(model()->row(0).outcome, RowOutcome::Finished)
        << model()->row(0).errorText.toStdString();
    ASSERT_FALSE(barTexts.isEmpty());
    EXPECT_TRUE(barTexts.first().startsWith(TfrmProgress::MeasuringText))
        << barTexts.first().toStdString();
    EXPECT_FALSE(barTexts.last().contains(TfrmProgress::MeasuringText));
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    ASSERT_EQ(outputs().size(), 1);
    const test::MeasuredLoudness m = test::measureLoudness(QDir(outDir()).filePath(outputs()[0]));
    ASSERT_TRUE(m.ok);
    EXPECT_NEAR(m.integrated, -16, 1.0);
    EXPECT_LE(m.truePeak, -1.0);
}

// A damaged profile section (one flipped byte in its header) takes the catalogue's defaults,
// says so once, and converts with the picture; values below or above a range, of any size,
// fail the row with the key and the range named instead of muting the sound.
TEST_F(ConversionTest, DamagedProfileSectionsAndValuesOutOfRangeAtStart) {
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    ASSERT_TRUE(text.contains("[formatInfo103]"));
    text.replace("[formatInfo103]", "[formatInfo1O3]");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    add({fixtures::h264AacMp4()});
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        dialogs.shown.clear();
        window->Start();
        ASSERT_EQ(model()->row(0).outcome, RowOutcome::Finished)
            << model()->row(0).errorText.toStdString();
        // Told at the first Start only.
        EXPECT_EQ(dialogs.shown.size(), start == 0 ? 1 : 0);
        if (start == 0 && !dialogs.shown.isEmpty()) {
            EXPECT_TRUE(dialogs.shown[0].text.contains("[formatInfo103]"));
            EXPECT_TRUE(dialogs.shown[0].text.contains("catalogue's defaults"));
        }
    }
    for (const QString& name : outputs()) {
        const test::ProbedFile f = test::ffprobe(QDir(outDir()).filePath(name));
        ASSERT_TRUE(f.ok) << f.error.toStdString();
        EXPECT_NE(f.first("video"), nullptr) << name.toStdString();
        EXPECT_NE(f.first("audio"), nullptr) << name.toStdString();
    }

    for (const char* value : {"-2147483649", "2147483648", "-1", "-99999999999999999999999"}) {
        SCOPED_TRACE(value);
        IniFile(settingsPath()).writeString("formatInfo103", "paraVolume", value);
        window->Clear();
        add({fixtures::h264AacMp4()});
        const QStringList before = outputs();
        window->Start();
        ASSERT_EQ(model()->row(0).outcome, RowOutcome::Failed);
        EXPECT_TRUE(model()->row(0).errorText.startsWith(
            QStringLiteral("paraVolume=%1 is out of range: the volume goes from 0 to 2560")
                .arg(value)))
            << model()->row(0).errorText.toStdString();
        EXPECT_EQ(outputs(), before);
    }
}

// Files Add cannot take are named, each with its reason, in one message after the Add.
TEST_F(ConversionTest, FilesAddRefusesAreNamedInOneMessage) {
    const QString text = dir.file("notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Shopping list: milk, eggs, a faster converter.\n");
    file.close();
    const QString folder = dir.file("clips");
    ASSERT_TRUE(QDir().mkpath(folder));
    add({text, fixtures::h264AacMp4(), folder, fixtures::audioOnlyMp3()});
    ASSERT_EQ(model()->rowCount(), 2);
    ASSERT_EQ(dialogs.shown.size(), 1);
    const QStringList lines = dialogs.shown[0].text.split('\n');
    ASSERT_EQ(lines.size(), 2) << dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(lines[0].startsWith("\"" + text + "\" cannot be added: "))
        << lines[0].toStdString();
    EXPECT_GT(lines[0].size(), text.size() + 20); // with FFmpeg's reason, the path said once
    EXPECT_EQ(lines[0].count(text), 1) << lines[0].toStdString();
    EXPECT_EQ(lines[1],
              "\"" + folder + "\" is a folder, not a regular file; only files can be converted");
}

TEST_F(ConversionTest, NamedPipesAreRefusedWithAWarningAtAddAndDrop) {
    // A reader of a named pipe would wait for a writer, and the window with it.
    const QString fifo = dir.file("pipe.mp4");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    add({fifo, fixtures::h264AacMp4()});
    ASSERT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(model()->row(0).caption(), fixtures::h264AacMp4());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].caption, "Warning");
    EXPECT_EQ(dialogs.shown[0].text,
              "\"" + fifo + "\" is a named pipe, not a regular file; only files can be converted");

    emit window->lvFiles()->filesDropped({fifo});
    EXPECT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(dialogs.shown.size(), 2);
}

} // namespace
