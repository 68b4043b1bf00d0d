// The progress window's picture fitting, snapshot files and states; the percentage rule; the
// shut-down countdown; the error report's icons.
#include "conversion/BatchService.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "media/FFmpegException.h"
#include "media/LinkedEngine.h"
#include "ui/conversion/PowerOff.h"
#include "ui/conversion/WinProgress.h"
#include "ui/widgets/ErrorReport.h"

#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quarn;

// A null preview image still gives a picture of the 389x210 preview size, filled with the sky-blue
// colour checked at its top-left pixel.
TEST(ProgressWindow, NoPictureShowsSkyBlue) {
    const QImage sky = fittedPicture(QImage(), QSize(389, 210));
    EXPECT_EQ(sky.pixelColor(0, 0), QColor(0xA6, 0xCA, 0xF0));
}

// The same window saves twice with the settings changed in between, so the second save shows that
// the snapshot choices come from the settings file at the time of saving, not when the window was
// built.
TEST(ProgressWindow, SnapshotWritesTheChosenFilesOnly) {
    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    const QString settingsFile = dir.file("s.ini");
    IniFile ini(settingsFile);
    ini.writeString(settings::Section, settings::SnapOutPutDir, dir.file("snaps"));
    ini.writeBool(settings::Section, settings::SnapFullSize, false);
    ini.writeBool(settings::Section, settings::SnapBmp, false);
    ini.writeInteger(settings::Section, settings::JpgCmp, 90);
    // The service uses the engine linked into the program and reads the same settings object the
    // test writes to.
    BatchService batch(linkedEngine(), ini);
    QImage preview(1280, 720, QImage::Format_RGB888);
    preview.fill(Qt::red);
    TfrmProgress window(batch, preview, ini);
    window.saveSnapshot();
    // With full size and BMP both off, only the small JPEG is written; its size is the fitted
    // preview's 389x210, not the source's 1280x720.
    EXPECT_EQ(QDir(dir.file("snaps")).entryList(QDir::Files), QStringList({"Snapshot_small.jpg"}));
    QImage small(dir.file("snaps/Snapshot_small.jpg"));
    EXPECT_EQ(small.size(), QSize(389, 210));

    ini.writeBool(settings::Section, settings::SnapFullSize, true);
    ini.writeBool(settings::Section, settings::SnapBmp, true);
    window.saveSnapshot();
    // Sorting by name makes the order fixed. The four files are full and small, each as BMP and
    // JPEG, and the small JPEG from the first save is still there.
    EXPECT_EQ(QDir(dir.file("snaps")).entryList(QDir::Files, QDir::Name),
              QStringList({"Snapshot_full.bmp", "Snapshot_full.jpg", "Snapshot_small.bmp",
                           "Snapshot_small.jpg"}));
    // The full-size BMP keeps the preview's own 1280x720.
    EXPECT_EQ(QImage(dir.file("snaps/Snapshot_full.bmp")).size(), QSize(1280, 720));
}

// Showing the window again after closing it resets the per-batch state: open-after is ticked and
// Pause is enabled again. The shut-down tick is the one choice carried over.
TEST(ProgressWindow, ShowStatesAndTheKeptShutDownChoice) {
    test::TempDir dir;
    const IniFile ini(dir.file("s.ini"));
    BatchService batch(linkedEngine(), ini);
    QImage preview;
    TfrmProgress window(batch, preview, ini);
    window.show();
    // The shown window has a fixed size of 444x485.
    EXPECT_EQ(window.size(), QSize(444, 485));
    EXPECT_TRUE(window.ckOpen()->isChecked());
    EXPECT_FALSE(window.ckShutDown()->isChecked());
    EXPECT_TRUE(window.btnPause()->isEnabled());
    EXPECT_FALSE(window.btnResume()->isEnabled());
    window.ckShutDown()->setChecked(true);
    window.ckOpen()->setChecked(false);
    window.btnPause()->click();
    EXPECT_FALSE(window.btnPause()->isEnabled());
    EXPECT_TRUE(window.btnResume()->isEnabled());
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.show();
    EXPECT_TRUE(window.ckShutDown()->isChecked());
    EXPECT_TRUE(window.ckOpen()->isChecked());
    EXPECT_TRUE(window.btnPause()->isEnabled());
    window.close();
}

// No stray key throws a batch away: the focus starts on Pause and goes between Pause and
// Resume; Escape and Cancel ask first, No being the default answer.
TEST(ProgressWindow, KeysPauseResumeAndAskBeforeStopping) {
    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    const IniFile ini(dir.file("s.ini"));
    BatchService batch(linkedEngine(), ini);
    QImage preview;
    TfrmProgress window(batch, preview, ini);
    window.show();
    window.activateWindow();
    // Key clicks go to the focus widget, which only settles once the window is active, so the test
    // stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Each key goes to whatever widget has focus at that moment, so the test follows the focus as
    // Pause and Resume hand it to each other.
    const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    const auto focused = [] { return QApplication::focusWidget(); };
    EXPECT_EQ(focused(), window.btnPause());
    // Pausing disables Pause, and focus moves to Resume instead of being lost on a disabled
    // button.
    key(Qt::Key_Space);
    EXPECT_FALSE(window.btnPause()->isEnabled());
    EXPECT_EQ(focused(), window.btnResume());
    key(Qt::Key_Space);
    EXPECT_TRUE(window.btnPause()->isEnabled());
    EXPECT_EQ(focused(), window.btnPause());

    // Escape asks; the unanswered question (No) keeps the batch going.
    key(Qt::Key_Escape);
    // The scripted dialogs have no answer queued, so the stop question gets No. The window stays
    // open and does not enter its closing state.
    EXPECT_EQ(dialogs.texts(), QStringList{TfrmProgress::StopQuestion});
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isClosing());
    // Tab goes Pause, Resume (disabled: skipped), Cancel; Cancel asks too, and Yes stops.
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), window.btnCancel());
    // This queued Yes answers the question that Cancel asks next.
    dialogs.answers.enqueue(true);
    key(Qt::Key_Space);
    // Two questions were asked in all: one for Escape and one for Cancel.
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.isClosing());
    // The snapshot button and the bar have names a screen reader can say.
    EXPECT_EQ(window.btnSnapshot()->accessibleName(), "Save snapshot picture");
    EXPECT_FALSE(window.progbarFile()->accessibleName().isEmpty());
}

// Remaining times are in microseconds. For example, 65,000,000 is 65 s, shown as 0:01:05, and
// 3,725,000,000 is 3725 s, shown as 1:02:05. The speed is shown with one decimal, so 2.44 becomes
// 2.4×.
TEST(ProgressWindow, FiguresAboveThePicture) {
    test::TempDir dir;
    const IniFile ini(dir.file("s.ini"));
    BatchService batch(linkedEngine(), ini);
    QImage preview;
    TfrmProgress window(batch, preview, ini);
    window.show();
    BatchEstimate e;
    e.known = true;
    e.speed = 2.44;
    e.taskRemaining = 65'000'000;
    e.batchRemaining = 3'725'000'000;
    window.showEstimate(e);
    EXPECT_EQ(window.lblSpeed()->text(), QString::fromUtf8("Speed: 2.4×"));
    EXPECT_EQ(window.lblRemaining()->text(),
              "Time left: 0:01:05 for this file, 1:02:05 for all files");
    // The box sits above the picture.
    EXPECT_LT(window.lblRemaining()->mapTo(&window, QPoint(0, 0)).y() +
                  window.lblRemaining()->height(),
              window.imgPreview()->y());
    // A value of -1 means unknown, and that part of the sentence is left out.
    e.batchRemaining = -1;
    window.showEstimate(e);
    EXPECT_EQ(window.lblRemaining()->text(), "Time left: 0:01:05 for this file");
    // With both remaining times unknown the time line is empty, but the speed still shows.
    e.taskRemaining = -1;
    window.showEstimate(e);
    EXPECT_TRUE(window.lblRemaining()->text().isEmpty());
    EXPECT_FALSE(window.lblSpeed()->text().isEmpty());
    // Nothing while the first two seconds are measured, and nothing left from the last batch.
    window.showEstimate(BatchEstimate{});
    EXPECT_TRUE(window.lblSpeed()->text().isEmpty());
    window.showEstimate(e);
    window.close();
    window.show();
    EXPECT_TRUE(window.lblSpeed()->text().isEmpty());

    // Paused: the speed says so and the figures stand still until Resume.
    e.taskRemaining = 65'000'000;
    window.showEstimate(e);
    const QString left = window.lblRemaining()->text();
    ASSERT_EQ(left, "Time left: 0:01:05 for this file");
    // While paused, the speed label reads "Paused" and new estimates change neither label. After
    // Resume, the next estimate is shown again.
    window.btnPause()->click();
    EXPECT_EQ(window.lblSpeed()->text(), "Paused");
    e.speed = 9.9;
    e.taskRemaining = 1'000'000;
    window.showEstimate(e);
    EXPECT_EQ(window.lblSpeed()->text(), "Paused");
    EXPECT_EQ(window.lblRemaining()->text(), left);
    window.btnResume()->click();
    window.showEstimate(e);
    EXPECT_EQ(window.lblSpeed()->text(), QString::fromUtf8("Speed: 9.9×"));
    window.close();
}

// The percentage is truncated, not rounded: 999 of 1000 gives 99. Results are clamped to 100, and
// a total of zero or less, or a negative current time, gives 0. The last case checks that 4e12
// times 100 still fits in 64 bits.
TEST(BatchService, PercentStaysWithin0And100) {
    const struct {
        qint64 current, total;
        int percent;
    } cases[] = {
        {0, 100, 0},
        {50, 100, 50},
        {999, 1000, 99},
        {100, 100, 100},
        {130, 100, 100},
        {10, 0, 0},
        {10, -5, 0},
        {-3, 100, 0},
        {4000000000LL * 1000, 8000000000LL * 1000, 50}, // no overflow in 64 bits
    };
    for (const auto& c : cases) {
        TProgressInfo info;
        info.CurrentTime = c.current;
        info.TotalTime = c.total;
        EXPECT_EQ(progressPercent(info), c.percent) << c.current << "/" << c.total;
    }
}

// A task that measures its loudness first: the pass takes the first MeasureShare percent, the
// conversion the rest.
TEST(BatchService, PercentCountsTheMeasuringPassFirst) {
    const struct {
        bool measuring;
        int share;
        qint64 current;
        int percent;
    } cases[] = {
        {true, 5, 0, 0},    {true, 5, 50, 2},     {true, 5, 100, 5},     {false, 5, 0, 5},
        {false, 5, 50, 52}, {false, 5, 100, 100}, {true, 25, 100, 25},   {false, 25, 20, 40},
        {false, 0, 20, 20}, {true, 5, 130, 5},    {false, 150, 50, 100}, // kept within 0..100
    };
    for (const auto& c : cases) {
        TProgressInfo info;
        info.MeasuringLoudness = c.measuring;
        info.MeasureShare = c.share;
        info.CurrentTime = c.current;
        info.TotalTime = 100;
        EXPECT_EQ(progressPercent(info), c.percent)
            << c.measuring << " " << c.share << " " << c.current;
    }
}

// The Cancel click is queued with a zero delay, so it runs inside exec's event loop. The second
// dialog lets one real second run out, which accepts it and emits expired exactly once.
TEST(PowerOff, CountdownTextAndCancel) {
    EXPECT_EQ(shutdownCountdownText(30), "The computer will shut down in 30 seconds.");
    ShutdownCountdown countdown(2);
    QSignalSpy expired(&countdown, &ShutdownCountdown::expired);
    QTimer::singleShot(0, &countdown,
                       [&] { countdown.findChild<QPushButton*>("btnCancel")->click(); });
    EXPECT_EQ(countdown.exec(), QDialog::Rejected);
    EXPECT_EQ(expired.count(), 0);

    ShutdownCountdown runsOut(1);
    QSignalSpy ran(&runsOut, &ShutdownCountdown::expired);
    EXPECT_EQ(runsOut.exec(), QDialog::Accepted);
    EXPECT_EQ(ran.count(), 1);
}

// Engine exceptions are shown as warnings and other exceptions as errors. A full stop is added
// unless the text already ends in punctuation, as "Done!" does. The caption is the application's
// name.
TEST(ErrorReport, EngineErrorsWarnAndOthersAreErrors) {
    test::ScriptedDialogs dialogs;
    reportError(FFmpegException("Cannot StartTask while working"));
    reportError(std::runtime_error("Unable to write to /x.ini"));
    reportError(std::runtime_error("Done!"));
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(dialogs.shown[0].text, "Cannot StartTask while working.");
    EXPECT_EQ(dialogs.shown[1].icon, MessageIcon::Error);
    EXPECT_EQ(dialogs.shown[1].text, "Unable to write to /x.ini.");
    EXPECT_EQ(dialogs.shown[2].text, "Done!");
    EXPECT_EQ(dialogs.shown[0].caption, QApplication::applicationName());
}
