// The trim editor on real widgets with its real player, and end to end through the main
// window: marks taken from the editor's player, OK, then a real conversion.
#include "conversion/TlvFilesRecord.h"
#include "effects/WatermarkEdits.h"
#include "media/TFFPlayer.h"
#include "preview/PreviewTexts.h"
#include "ui/effects/WinWaterMark.h"
#include "ui/preview/WinTrim.h"
#include "ui/widgets/FrameSurface.h"
#include "ui/widgets/SeekBar.h"

#include "EditorTestSupport.h"
#include "Fixtures.h"
#include "MediaCheck.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace quarn {
namespace {

constexpr int64_t S = 1000000;

QLineEdit* edit(QWidget* w, const char* name) {
    return w->findChild<QLineEdit*>(QLatin1String(name));
}
QPushButton* button(QWidget* w, const char* name) {
    return w->findChild<QPushButton*>(QLatin1String(name));
}
TSeekBar* seekBar(QWidget* w) {
    return w->findChild<TSeekBar*>(QStringLiteral("trcPreview"));
}

TEST(TrimEditor, ShowsTheStoredTimes) {
    TfrmTrim trim;
    TlvFilesRecord job;
    job.SourceFile = fixtures::redThenBlue12s();
    QStringList columns;
    trim.prepare(&job, [&](const QString& t) { columns << t; });
    trim.show();
    ASSERT_TRUE(trim.fileOpened());
    const int64_t duration = trim.FileDuration();
    ASSERT_GT(duration, 11 * S);
    EXPECT_EQ(trim.windowTitle(), "Trim");
    EXPECT_EQ(trim.size(), QSize(615, 435));
    EXPECT_EQ(edit(&trim, "edtStart")->text(), "00:00:00.000");
    EXPECT_EQ(edit(&trim, "edtEnd")->text(), microsecondsText(duration));
    EXPECT_EQ(edit(&trim, "edtTrimLength")->text(), microsecondsText(duration));
    EXPECT_FALSE(edit(&trim, "edtStart")->isEnabled());
    EXPECT_EQ(trim.findChild<QLabel*>("lblSourceName")->text(), trimSourceCaption(job.SourceFile));
    EXPECT_EQ(trim.findChild<QLabel*>("lblLength")->text(),
              "Duration:    " + microsecondsText(duration));
    EXPECT_EQ(seekBar(&trim)->selStart(), 0);
    EXPECT_EQ(seekBar(&trim)->selEnd(), seekBar(&trim)->maximum());
    EXPECT_FALSE(trim.findChild<QToolButton*>("imgbtnPlay")->isEnabled());
    EXPECT_TRUE(trim.findChild<QToolButton*>("imgbtnpause")->isEnabled());

    // Pressing OK on the untrimmed file keeps it untrimmed and writes the whole seconds.
    button(&trim, "btnOk")->click();
    EXPECT_FALSE(trim.isVisible());
    EXPECT_FALSE(trim.player().IsOpen());
    EXPECT_EQ(job.TrimStart, 0);
    EXPECT_EQ(job.TrimLength, 0);
    EXPECT_EQ(columns, QStringList{QString::number(duration / S)});

    // A stored trim of 2 s from 3 s comes back.
    job.TrimStart = 3 * S;
    job.TrimLength = 2 * S;
    trim.prepare(&job, [&](const QString& t) { columns << t; });
    trim.show();
    EXPECT_EQ(edit(&trim, "edtStart")->text(), "00:00:03.000");
    EXPECT_EQ(edit(&trim, "edtEnd")->text(), "00:00:05.000");
    EXPECT_EQ(edit(&trim, "edtTrimLength")->text(), "00:00:02.000");
    const int range = seekBar(&trim)->maximum();
    EXPECT_EQ(seekBar(&trim)->selStart(), int(int64_t(range) * 3 * S / duration));
    EXPECT_EQ(seekBar(&trim)->selEnd(), int(int64_t(range) * 5 * S / duration));

    // Reset, then OK: the trim is gone.
    button(&trim, "btnReset")->click();
    EXPECT_EQ(edit(&trim, "edtStart")->text(), "00:00:00");
    EXPECT_EQ(edit(&trim, "edtEnd")->text(), microsecondsText(duration));
    EXPECT_EQ(seekBar(&trim)->selEnd(), range);
    button(&trim, "btnOk")->click();
    EXPECT_EQ(job.TrimStart, 0);
    EXPECT_EQ(job.TrimLength, 0);

    // Cancel leaves the job alone.
    job.TrimStart = 1 * S;
    trim.prepare(&job, {});
    trim.show();
    button(&trim, "btnReset")->click();
    button(&trim, "btnCancel")->click();
    EXPECT_EQ(job.TrimStart, 1 * S);
}

// A showing whose file cannot be opened carries nothing of the previous showing: OK leaves the
// other file's job as it was.
TEST(TrimEditor, FailedOpenLeavesTheJobAlone) {
    TfrmTrim trim;
    TlvFilesRecord first;
    first.SourceFile = fixtures::redThenBlue12s();
    first.TrimStart = 2 * S;
    first.TrimLength = 4 * S;
    trim.prepare(&first, {});
    trim.show();
    ASSERT_EQ(trim.StartTime(), 2 * S);
    button(&trim, "btnCancel")->click();

    TlvFilesRecord broken;
    broken.SourceFile = fixtures::randomBytes();
    broken.TrimStart = 1 * S;
    broken.TrimLength = 1 * S;
    int columnWrites = 0;
    trim.prepare(&broken, [&](const QString&) { ++columnWrites; });
    trim.show();
    EXPECT_FALSE(trim.fileOpened());
    EXPECT_EQ(trim.StartTime(), 0);
    EXPECT_EQ(trim.EndTime(), 0);
    EXPECT_TRUE(edit(&trim, "edtStart")->text().isEmpty());
    EXPECT_TRUE(trim.findChild<QLabel*>("lblSourceName")->text().isEmpty());
    button(&trim, "btnOk")->click();
    EXPECT_EQ(broken.TrimStart, 1 * S);
    EXPECT_EQ(broken.TrimLength, 1 * S);
    EXPECT_EQ(columnWrites, 0);
}

// Clicks the seek bar at `x` (the thumb jumps there, the release seeks) and waits until the
// paused player rests on the frame of that position; returns the position.
int64_t seekWithTheBar(TfrmTrim& trim, int x) {
    TSeekBar* bar = seekBar(&trim);
    const QPoint at(x, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
    const int64_t target =
        TSeekBar::positionToTime(bar->value(), bar->maximum(), trim.FileDuration());
    EXPECT_TRUE(test::waitUntil([&] {
        const int64_t p = trim.player().CurrentPosition();
        return p >= 0 && std::abs(p - target) < 60000;
    })) << target;
    return trim.player().CurrentPosition();
}

// The whole way: the user opens "&Trim" on a row, pauses, puts the start and the end with the
// seek bar and the two "&Ok" buttons, presses "Ok", converts. The list, the job and the output
// agree on the length, and the output starts with the colour at the start mark.
TEST(TrimEditor, MarksFromThePlayerReachTheConversion) {
    test::EditorMainWindow main;
    main.window->addFiles({fixtures::redThenBlue12s()}); // red for 10 s, then blue
    ASSERT_EQ(main.model()->rowCount(), 1);
    main.window->updateRowCommands();
    ASSERT_TRUE(main.window->action("Trim1")->isEnabled());
    ASSERT_TRUE(main.window->action("pmTrim")->isEnabled());
    main.window->Trim(false);
    TfrmTrim& trim = *main.window->trimWindow();
    ASSERT_TRUE(trim.isVisible());
    ASSERT_TRUE(trim.fileOpened());
    trim.findChild<QToolButton*>("imgbtnpause")->click();

    TSeekBar* bar = seekBar(&trim);
    const int startX = bar->width() * 88 / 100; // about 10.6 s
    const int endX = bar->width() * 97 / 100;   // about 11.7 s
    const int64_t start = seekWithTheBar(trim, startX);
    button(&trim, "btnOk1")->click();
    EXPECT_EQ(trim.StartTime(), start);
    EXPECT_EQ(edit(&trim, "edtStart")->text(), microsecondsText(start));
    const int64_t end = seekWithTheBar(trim, endX);
    button(&trim, "btnOk2")->click();
    ASSERT_GT(end, start);
    EXPECT_GT(start, 10 * S);
    EXPECT_EQ(edit(&trim, "edtTrimLength")->text(), microsecondsText(end - start));
    EXPECT_GT(bar->selEnd(), bar->selStart());
    button(&trim, "btnOk")->click();
    EXPECT_FALSE(trim.isVisible());

    const TlvFilesRecord& job = *main.model()->record(0);
    EXPECT_EQ(job.TrimStart, start);
    EXPECT_EQ(job.TrimLength, end - start);
    EXPECT_EQ(main.model()->row(0).trimmedLength, QString::number((end - start) / S));

    main.window->Start();
    ASSERT_EQ(main.outputs().size(), 1);
    const QString output = QDir(main.outDir()).filePath(main.outputs().first());
    const test::ProbedFile probed = test::ffprobe(output);
    ASSERT_TRUE(probed.ok) << probed.error.toStdString();
    ASSERT_NE(probed.first("video"), nullptr);
    EXPECT_NEAR(probed.first("video")->duration, double(end - start) / 1e6, 0.1);
    const QImage first = test::decodeFrame(output);
    ASSERT_FALSE(first.isNull());
    const QColor centre = first.pixelColor(first.width() / 2, first.height() / 2);
    EXPECT_GT(centre.blue(), 180) << centre.name().toStdString();
    EXPECT_LT(centre.red(), 60) << centre.name().toStdString();
}

// By keyboard alone: Space pauses, Right steps 5 s, I and O set the marks where the player
// is, each key sent to the widget that has the focus.
TEST(TrimEditor, TheKeysPlayStepAndSetTheMarks) {
    test::EditorMainWindow main;
    main.window->addFiles({fixtures::redThenBlue12s()});
    ASSERT_EQ(main.model()->rowCount(), 1);
    main.window->Trim(false);
    TfrmTrim& trim = *main.window->trimWindow();
    ASSERT_TRUE(trim.fileOpened());
    trim.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&trim));
    const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    // Space on Pause pauses and Space again plays: the focus goes from one button to the other.
    auto* pause = trim.findChild<QToolButton*>("imgbtnpause");
    pause->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space); // the editor plays from its opening
    ASSERT_TRUE(test::waitUntil([&] { return trim.player().IsPaused(); }));
    EXPECT_EQ(QApplication::focusWidget(), trim.findChild<QToolButton*>("imgbtnPlay"));
    key(Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([&] { return !trim.player().IsPaused(); }));
    EXPECT_EQ(QApplication::focusWidget(), pause);
    key(Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([&] { return trim.player().IsPaused(); }));
    seekBar(&trim)->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Home);
    ASSERT_TRUE(test::waitUntil([&] { return trim.player().CurrentPosition() == 0; }));
    key(Qt::Key_Right);
    ASSERT_TRUE(
        test::waitUntil([&] { return std::abs(trim.player().CurrentPosition() - 5 * S) < 60000; }));
    const int64_t start = trim.player().CurrentPosition();
    key(Qt::Key_I);
    EXPECT_EQ(trim.StartTime(), start);
    key(Qt::Key_Right);
    ASSERT_TRUE(test::waitUntil(
        [&] { return std::abs(trim.player().CurrentPosition() - 10 * S) < 60000; }));
    const int64_t end = trim.player().CurrentPosition();
    key(Qt::Key_O);
    EXPECT_EQ(trim.EndTime(), end);
    EXPECT_EQ(edit(&trim, "edtTrimLength")->text(), microsecondsText(end - start));
    trim.reject();
}

// Opens the trim editor on a row of the 12-second red-then-blue file and gives it the
// keyboard; null when the file did not open or the window did not become active.
TfrmTrim* openTrimWithTheKeyboard(test::EditorMainWindow& main) {
    main.window->addFiles({fixtures::redThenBlue12s()});
    main.window->Trim(false);
    TfrmTrim* trim = main.window->trimWindow();
    if (!trim || !trim->fileOpened()) {
        return nullptr;
    }
    trim->activateWindow();
    return QTest::qWaitForWindowActive(trim) ? trim : nullptr;
}

// Return presses the button that has the focus; elsewhere it presses Ok, which closes.
TEST(TrimEditor, ReturnPressesTheFocusedButton) {
    test::EditorMainWindow main;
    TfrmTrim* opened = openTrimWithTheKeyboard(main);
    ASSERT_NE(opened, nullptr);
    TfrmTrim& trim = *opened;
    ASSERT_TRUE(test::waitUntil([&] { return trim.player().CurrentPosition() > S; }));
    trim.findChild<QToolButton*>("imgbtnpause")->click();
    const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    button(&trim, "btnOk1")->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_GT(trim.StartTime(), 0);
    EXPECT_TRUE(trim.isVisible());
    seekBar(&trim)->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_FALSE(trim.isVisible());
    EXPECT_EQ(main.model()->record(0)->TrimStart, trim.StartTime());
}

// Past the end the player rests on the last frame with the file's length still shown, and a
// mark set there keeps the end after the start; the seek bar follows playback meanwhile.
TEST(TrimEditor, TheEndKeepsTheMarksInOrder) {
    test::EditorMainWindow main;
    TfrmTrim* opened = openTrimWithTheKeyboard(main);
    ASSERT_NE(opened, nullptr);
    TfrmTrim& trim = *opened;
    TSeekBar* bar = seekBar(&trim);
    // Playing from the opening: the thumb moves with the time.
    ASSERT_TRUE(test::waitUntil([&] { return trim.player().CurrentPosition() > S; }));
    ASSERT_TRUE(test::waitUntil([&] { return bar->value() > 0; }));
    const QString length = trim.findChild<QLabel*>("lblLength")->text();
    ASSERT_TRUE(length.startsWith("Duration:")) << length.toStdString();

    const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    bar->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Home);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    ASSERT_TRUE(test::waitUntil([&] { return trim.player().CurrentPosition() >= 9 * S; }));
    key(Qt::Key_I);
    const int64_t start = trim.StartTime();
    EXPECT_GE(start, 9 * S);
    key(Qt::Key_Right); // past the end: the player plays the last frame and rests there
    ASSERT_TRUE(test::waitUntil(
        [&] { return trim.player().IsPaused() && trim.player().CurrentPosition() > 11 * S; }));
    test::serveEvents(300);
    EXPECT_GT(trim.player().CurrentPosition(), 11 * S);
    EXPECT_EQ(trim.findChild<QLabel*>("lblLength")->text(), length);
    EXPECT_EQ(bar->value(), bar->maximum());
    key(Qt::Key_O);
    EXPECT_EQ(trim.StartTime(), start);
    EXPECT_GT(trim.EndTime(), start);
    EXPECT_EQ(edit(&trim, "edtTrimLength")->text(), microsecondsText(trim.EndTime() - start));

    // An end before the start moves the start to the beginning.
    key(Qt::Key_Home);
    ASSERT_TRUE(test::waitUntil([&] { return trim.player().CurrentPosition() == 0; }));
    key(Qt::Key_Right);
    ASSERT_TRUE(test::waitUntil([&] { return trim.player().CurrentPosition() > 4 * S; }));
    key(Qt::Key_O);
    EXPECT_EQ(trim.StartTime(), 0);
    EXPECT_LT(trim.EndTime(), start);
    EXPECT_GT(bar->selEnd(), bar->selStart());
    trim.reject();
}

// The Edit menu's and the pop-up's entries open the editors on the selected row only when the
// list has one; each opening of the watermark editor is a new dialog on that row, modal.
// The trim and watermark editors show the picture with its own shape inside their preview
// boxes, whose shape is another: a 4:3 file 4:3, a file of 4:3-wide pixels 16:9.
TEST(EditorPreviews, KeepThePicturesShapeAsShown) {
    struct Source {
        QString file;
        double shape;
    };
    for (const Source& source : {Source{fixtures::h264AacMp4(), 4.0 / 3.0},
                                 Source{fixtures::anamorphic16x9(), 16.0 / 9.0}}) {
        SCOPED_TRACE(source.file.toStdString());
        TlvFilesRecord job;
        job.SourceFile = source.file;
        TfrmTrim trim;
        trim.prepare(&job, [](const QString&) {});
        TfrmWaterMark waterMark;
        waterMark.prepare(&job);
        for (QWidget* editor : {static_cast<QWidget*>(&trim), static_cast<QWidget*>(&waterMark)}) {
            SCOPED_TRACE(editor->metaObject()->className());
            editor->show();
            auto* surface = editor->findChild<TFrameSurface*>();
            ASSERT_NE(surface, nullptr);
            ASSERT_TRUE(test::waitUntil([&] { return !surface->picture().isNull(); }));
            const QSize shown = surface->picture().size();
            EXPECT_NEAR(shown.width(), shown.height() * source.shape, 1.5)
                << shown.width() << "x" << shown.height() << " in a " << surface->width() << "x"
                << surface->height() << " box";
            EXPECT_TRUE(shown.width() == surface->width() || shown.height() == surface->height());
            editor->hide();
        }
    }
}

TEST(TrimEditor, EditMenuEntries) {
    test::EditorMainWindow main;
    main.window->updateRowCommands();
    for (const char* name : {"Trim1", "pmTrim", "WaterMark1", "WaterMark2"}) {
        EXPECT_FALSE(main.window->action(name)->isEnabled()) << name;
    }
    main.window->addFiles({fixtures::h264AacMp4(), fixtures::redThenBlue12s()});
    main.window->lvFiles()->selectRow(1);
    main.window->updateRowCommands();
    for (const char* name : {"Trim1", "pmTrim", "WaterMark1", "WaterMark2"}) {
        EXPECT_TRUE(main.window->action(name)->isEnabled()) << name;
        EXPECT_TRUE(main.window->action(name)->isVisible()) << name;
    }
    QString caption;
    bool wasModal = false;
    QTimer::singleShot(0, main.window.get(), [&] {
        QWidget* shown = QApplication::activeModalWidget();
        ASSERT_NE(shown, nullptr);
        wasModal = shown == main.window->waterMarkWindow();
        caption = shown->windowTitle();
        shown->findChild<QPushButton*>("btnCancel")->click();
    });
    main.window->action("WaterMark2")->trigger();
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(caption, waterMarkCaption(fixtures::redThenBlue12s()));
    EXPECT_FALSE(main.window->waterMarkWindow()->player().IsOpen());

    QTimer::singleShot(0, main.window.get(), [&] {
        QWidget* shown = QApplication::activeModalWidget();
        ASSERT_NE(shown, nullptr);
        wasModal = shown == main.window->trimWindow();
        shown->findChild<QPushButton*>("btnCancel")->click();
    });
    main.window->action("Trim1")->trigger();
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(main.window->trimWindow()->player().IsOpen());
}

} // namespace
} // namespace quarn
