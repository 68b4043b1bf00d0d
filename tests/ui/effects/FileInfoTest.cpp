// The media information dialog on real files: the file name's shortening at its limit, the
// duration text, video and audio fields, an audio-only file, and files that cannot be probed
// after one that could (nothing of the earlier file may remain).
#include "Fixtures.h"
#include "MediaCheck.h"
#include "TempDir.h"

#include "media/TrackChoice.h"
#include "preview/PreviewTexts.h"
#include "ui/effects/WinFileInfo.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace quarn {
namespace {

std::vector<QLineEdit*> videoFields(const TfrmFileInfo& d) {
    return {d.edtResloution(), d.edtBitRate(), d.edtFrameRate(), d.edtTotalFrame()};
}

std::vector<QLineEdit*> audioFields(const TfrmFileInfo& d) {
    return {d.edtAudioForamt(), d.edtAudioBitRate(), d.edtSampleRate(), d.edtChannel()};
}

// Every text the dialog shows, labels and fields.
QStringList shownTexts(const TfrmFileInfo& d) {
    QStringList texts{d.lblSourceName()->text(), d.lblFileLength()->text(), d.edtFormat()->text()};
    for (QLineEdit* e : videoFields(d)) {
        texts << e->text();
    }
    for (QLineEdit* e : audioFields(d)) {
        texts << e->text();
    }
    return texts;
}

bool isWholeNumber(const QString& text) {
    bool ok = false;
    return text.toLongLong(&ok) > 0 && ok;
}

TEST(FileInfoTexts, FileNameIsShortenedFrom46Characters) {
    struct Case {
        QString path;
        QString shown;
    };
    const QString a40(40, QLatin1Char('a'));
    const std::vector<Case> cases = {
        {"/m/" + QString(38, 'b') + ".avi", "/m/" + QString(38, 'b') + ".avi"}, // 45: whole
        {"/m/" + QString(39, 'b') + ".avi", "/m/" + QString(37, 'b') + "...avi  "},
        {a40 + "/movie.final.mkv", a40 + "...mkv  "}, // the last dot only
        {a40 + "/dir.v2/movie", a40 + "..  "},        // a dot in a folder is no extension
        {a40 + "/dir.v2\\movie", a40 + "..  "},       // nor behind a Windows separator
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileInfoShortName(c.path), c.shown) << c.path.toStdString();
    }
}

TEST(FileInfoTexts, DurationInSecondsAndMilliseconds) {
    struct Case {
        int64_t micros;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {999, "0.000 Second"},           {1000, "0.001 Second"},
        {83456789, "83.456 Second"},     {-1, "0.000 Second"}, // unknown
        {7200000000, "7200.000 Second"}, {0, "0.000 Second"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileInfoDurationText(c.micros), QString::fromLatin1(c.shown)) << c.micros;
    }
}

TEST(FileInfoTexts, AudioFormatIsTheCodecNameOfTheFirstAudioPart) {
    struct Case {
        const char* streams;
        const char* format;
    };
    const std::vector<Case> cases = {
        {"Stream #0: Video: h264, yuv420p, 320x240, 25 fps\nStream #1: Audio: aac, 44100 Hz",
         "aac"},
        {"Stream #0: Audio: mp3, 44100 Hz\nStream #1: Audio: ac3, 48000 Hz", "mp3"},
        // No comma in the audio part: the line ends it, not the next stream's comma.
        {"Stream #0: Audio: pcm_s16le\nStream #1: Video: mpeg4, yuv420p", "pcm_s16le"},
        {"Stream #0: Video: h264, yuv420p", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileInfoAudioFormat(QString::fromLatin1(c.streams)),
                  QString::fromLatin1(c.format))
            << c.streams;
    }
}

TEST(FileInfoDialog, ShowsVideoAndAudioOfAFile) {
    TfrmFileInfo dialog;
    EXPECT_EQ(dialog.windowTitle(), "File infomation");
    // The height drawn; wider where video and sound side by side need it.
    EXPECT_EQ(dialog.height(), 600);
    EXPECT_GE(dialog.width(), 420);
    const QString file = fixtures::h264AacMp4();
    dialog.fill(file);
    EXPECT_EQ(dialog.lblSourceName()->text(), fileInfoShortName(file));
    EXPECT_TRUE(dialog.lblFileLength()->text().startsWith("3."))
        << dialog.lblFileLength()->text().toStdString();
    EXPECT_TRUE(dialog.lblFileLength()->text().endsWith(" Second"));
    EXPECT_EQ(dialog.edtFormat()->text(), "mov,mp4,m4a,3gp,3g2,mj2");
    EXPECT_EQ(dialog.edtResloution()->text(), "320x240");
    EXPECT_TRUE(isWholeNumber(dialog.edtBitRate()->text()))
        << dialog.edtBitRate()->text().toStdString();
    EXPECT_EQ(dialog.edtFrameRate()->text(), "25.00");
    // 3 s of video at 25 fps; the container's duration may run a few milliseconds longer for
    // the sound's last packet, which must not move the count by a whole frame.
    EXPECT_EQ(dialog.edtTotalFrame()->text(), "75");
    EXPECT_EQ(dialog.edtAudioForamt()->text(), "aac");
    EXPECT_TRUE(isWholeNumber(dialog.edtAudioBitRate()->text()));
    EXPECT_EQ(dialog.edtSampleRate()->text(), "44100");
    EXPECT_EQ(dialog.edtChannel()->text(), "2");
    for (QLineEdit* e : videoFields(dialog)) {
        EXPECT_TRUE(e->isReadOnly());
    }
}

TEST(FileInfoDialog, BitRatesTheContainerDoesNotRecordSaySo) {
    // Matroska keeps no stream bit rates: the probe answers -1 for both.
    TfrmFileInfo dialog;
    dialog.fill(fixtures::h264VorbisMkv());
    EXPECT_EQ(dialog.edtResloution()->text(), "320x240");
    EXPECT_EQ(dialog.edtBitRate()->text(), "not stored");
    EXPECT_EQ(dialog.edtAudioForamt()->text(), "vorbis");
    EXPECT_EQ(dialog.edtAudioBitRate()->text(), "not stored");
    EXPECT_EQ(dialog.edtSampleRate()->text(), "44100");
}

// What a screen reader is told of the facts: each field by its own name, read-only, with its
// text as the value.
TEST(FileInfoDialog, FieldsHaveTheirOwnNamesAndAreReadOnly) {
    TfrmFileInfo dialog;
    dialog.fill(fixtures::h264VorbisMkv());
    dialog.show();
    QStringList names;
    for (QLineEdit* e : dialog.findChildren<QLineEdit*>()) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->state().editable) << e->objectName().toStdString();
        EXPECT_TRUE(a->state().readOnly) << e->objectName().toStdString();
        EXPECT_EQ(a->text(QAccessible::Value), e->text()) << e->objectName().toStdString();
        names << a->text(QAccessible::Name);
    }
    EXPECT_EQ(names.size(), 9);
    EXPECT_EQ(names.removeDuplicates(), 0) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("Video bit rate"));
    EXPECT_TRUE(names.contains("Sound bit rate"));
}

TEST(FileInfoDialog, NtscFrameRateWithTwoDecimalsAndTotalFramesFromTheDuration) {
    test::TempDir dir;
    const QString file = dir.file("ntsc.mkv");
    QProcess ff;
    ff.start("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc2=s=64x48:r=30000/1001", "-frames:v", "60", "-c:v", "mpeg4", file});
    ASSERT_TRUE(ff.waitForFinished(60000));
    ASSERT_EQ(ff.exitCode(), 0) << ff.readAllStandardError().toStdString();

    TfrmFileInfo dialog;
    dialog.fill(file);
    EXPECT_EQ(dialog.edtFrameRate()->text(), "29.97");
    EXPECT_EQ(dialog.edtTotalFrame()->text(), "60"); // 2.002 s at 30000/1001
    EXPECT_EQ(dialog.lblFileLength()->text(), "2.002 Second");
    for (QLineEdit* e : audioFields(dialog)) {
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    }
}

TEST(FileInfoDialog, PathOf45CharactersIsShownWholeAnd46Shortened) {
    test::TempDir dir;
    for (const int length : {45, 46}) {
        const QString prefix = dir.path() + "/";
        const int stem = length - int(prefix.size()) - 4;
        ASSERT_GT(stem, 0) << "temporary folder name too long: " << prefix.toStdString();
        const QString path = prefix + QString(stem, QLatin1Char('0' + length % 10)) + ".mp4";
        ASSERT_EQ(path.size(), length);
        ASSERT_TRUE(QFile::copy(fixtures::h264AacMp4(), path));

        TfrmFileInfo dialog;
        dialog.fill(path);
        const QString expected = length == 45 ? path : path.left(40) + QStringLiteral("...mp4  ");
        EXPECT_EQ(dialog.lblSourceName()->text(), expected);
    }
}

TEST(FileInfoDialog, AudioOnlyFileHasEmptyVideoFields) {
    TfrmFileInfo dialog;
    dialog.fill(fixtures::audioOnlyMp3());
    EXPECT_EQ(dialog.edtFormat()->text(), "mp3");
    EXPECT_TRUE(dialog.lblFileLength()->text().startsWith("3."))
        << dialog.lblFileLength()->text().toStdString();
    for (QLineEdit* e : videoFields(dialog)) {
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    }
    EXPECT_EQ(dialog.edtAudioForamt()->text(), "mp3");
    EXPECT_EQ(dialog.edtAudioBitRate()->text(), "128000");
    EXPECT_EQ(dialog.edtSampleRate()->text(), "44100");
    EXPECT_EQ(dialog.edtChannel()->text(), "2");
}

TEST(FileInfoDialog, UnprobeableFileAfterAGoodOneShowsNothing) {
    test::TempDir dir;
    QFile empty(dir.file("empty.mp4"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const QStringList bad = {fixtures::randomBytes(), dir.file("missing.mp4"), empty.fileName()};

    TfrmFileInfo dialog; // reused, as the main window does
    for (const QString& file : bad) {
        dialog.fill(fixtures::h264AacMp4());
        ASSERT_FALSE(dialog.edtResloution()->text().isEmpty());
        dialog.fill(file);
        for (const QString& text : shownTexts(dialog)) {
            EXPECT_TRUE(text.isEmpty()) << file.toStdString() << " shows " << text.toStdString();
        }
    }
}

// The film's tracks are listed with their facts; Space in the list ticks and unticks them as
// a keyboard user would, the last sound track stays ticked, Alt+D reaches the subtitle to draw
// into the picture (text ones only), and Ok hands back the choices.
TEST(FileInfoDialog, TracksAreListedAndTheTicksBecomeTheRowsChoice) {
    test::TempDir dir;
    const QString film = test::filmWithTracks(dir.path());
    ASSERT_FALSE(film.isEmpty());
    TfrmFileInfo dialog;
    QString audio, subtitles = QStringLiteral("2");
    int burn = 0;
    bool changed = false;
    QStringList listed, drawable;
    QTimer::singleShot(0, &dialog, [&] {
        QListWidget* list = dialog.lstTracks();
        for (int i = 0; i < list->count(); ++i) {
            listed << list->item(i)->text() +
                          (list->item(i)->checkState() == Qt::Checked ? " [x]" : " [ ]");
        }
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        list->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == list; }));
        list->setCurrentRow(0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // untick Sound 1
        list->setCurrentRow(1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // the last one: stays
        list->setCurrentRow(2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // tick Subtitle 1
        for (int i = 0; i < dialog.cmbBurnSubtitle()->count(); ++i) {
            drawable << dialog.cmbBurnSubtitle()->itemText(i);
        }
        QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(dialog.cmbBurnSubtitle()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    TJobChoices choices{audio, subtitles, burn};
    changed = dialog.showFor(film, &choices);
    audio = choices.audioTracks;
    subtitles = choices.subtitleTracks;
    burn = choices.burnSubtitle;
    EXPECT_EQ(listed, QStringList({"Sound 1: eng \"Main\" (aac) [x]",
                                   "Sound 2: spa \"Commentary\" (aac, default, commentary) [x]",
                                   "Subtitle 1: eng (subrip) [ ]",
                                   "Subtitle 2: spa (subrip, forced) [x]"}));
    EXPECT_TRUE(changed);
    EXPECT_EQ(audio, "2");
    EXPECT_EQ(subtitles, ""); // both ticked: the default
    EXPECT_EQ(drawable, QStringList({"No subtitle", "Subtitle 1: eng (subrip)",
                                     "Subtitle 2: spa (subrip, forced)"}));
    EXPECT_EQ(burn, 1);

    // Shown again, the dialog selects the row's choice; a file without text subtitles offers
    // none.
    dialog.fill(film, choices);
    EXPECT_EQ(dialog.burnChoice(), 1);
    dialog.fill(fixtures::h264AacMp4(), TJobChoices{{}, {}, 1});
    EXPECT_EQ(dialog.cmbBurnSubtitle()->count(), 1);
    EXPECT_EQ(dialog.burnChoice(), 0);
}

// A file that cannot be read now (a drive unplugged) shows nothing and Ok takes none of the
// row's choices away.
TEST(FileInfoDialog, AnUnreadableFileLeavesTheRowsChoicesAlone) {
    TfrmFileInfo dialog;
    TJobChoices choices{QStringLiteral("2"), QStringLiteral("1"), 2};
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Return); });
    EXPECT_FALSE(dialog.showFor(QStringLiteral("/nonexistent/film.mkv"), &choices));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(choices.audioTracks, "2");
    EXPECT_EQ(choices.subtitleTracks, "1");
    EXPECT_EQ(choices.burnSubtitle, 2);
}

TEST(TrackTicks, ChoicesAndTicksGoBothWays) {
    const struct {
        const char* choice;
        TrackKind kind;
        QList<bool> ticks;
        const char* back; // the choice the ticks make again
    } cases[] = {
        {"", TrackKind::Audio, {true, true, true}, ""},
        {"first", TrackKind::Audio, {true, false, false}, "1"},
        {"3,1", TrackKind::Audio, {true, false, true}, "1,3"},
        {"none", TrackKind::Subtitle, {false, false}, "none"},
        {"all", TrackKind::Subtitle, {true, true}, ""},
        {"2", TrackKind::Subtitle, {false, true}, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(tickedTracks(c.choice, c.kind, int(c.ticks.size())), c.ticks);
        EXPECT_EQ(trackChoiceText(c.ticks, c.kind), QLatin1String(c.back));
    }
    // No sound track ticked keeps the default.
    EXPECT_EQ(trackChoiceText({false, false}, TrackKind::Audio), "");
}

TEST(FileInfoDialog, ShowForFillsThenRunsModallyUntilOk) {
    TfrmFileInfo dialog;
    dialog.fill(fixtures::audioOnlyMp3()); // an earlier showing
    QString shownWhileOpen;
    QTimer::singleShot(0, &dialog, [&] {
        shownWhileOpen = dialog.edtResloution()->text();
        EXPECT_TRUE(dialog.isVisible());
        dialog.btnOk()->click();
    });
    dialog.showFor(fixtures::h264AacMp4());
    EXPECT_EQ(shownWhileOpen, "320x240");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace quarn
