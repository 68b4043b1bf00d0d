// The main window's preview panel on real widgets and a real player (SDL's dummy audio
// driver): the state table, Play on an empty list, end of file, seeking on release, volume and
// mute from the settings file, snapshots by the snapshot keys, and stopping the player before
// what competes with it.
#include "ui/preview/PreviewPanel.h"
#include "conversion/Snapshot.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "media/TFFPlayer.h"
#include "preview/PreviewTexts.h"
#include "ui/app/WinMain.h"
#include "ui/conversion/MediaList.h"
#include "ui/widgets/FrameSurface.h"
#include "ui/widgets/SeekBar.h"
#include "ui/widgets/Skins.h"

#include "Fixtures.h"
#include "MediaCheck.h"
#include "PlayerHarness.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;

namespace {

class PreviewPanelTest : public ::testing::Test {
protected:
    void SetUp() override { initAppearanceResources(); }
    void TearDown() override {
        if (window) {
            dialogs.answers.enqueue(true);
            window->close();
        }
    }

    QString settingsPath() const { return dir.file("quarnmkvconverter.ini"); }
    IniFile ini() const { return IniFile(settingsPath()); }

    // A shown main window whose snapshots go to snaps/ and whose folder openings are recorded.
    TfrmMain& open(const QStringList& files = {}) {
        ini().writeString(settings::Section, settings::SnapOutPutDir, dir.file("snaps"));
        window = std::make_unique<TfrmMain>(dir.path());
        window->openFolder = [this](const QString& f) { openedFolders << f; };
        window->show();
        if (!files.isEmpty()) {
            window->addFiles(files);
        }
        return *window;
    }
    TPreviewPanel& panel() { return *window->previewPanel(); }
    TFFPlayer& player() { return window->player(); }
    void click(QToolButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    // Enabled buttons and seek bar as one text, e.g. "Pause Stop Snap bar".
    QString enabled() {
        QStringList on;
        if (panel().imgbtnPlay()->isEnabled()) {
            on << "Play";
        }
        if (panel().imgbtnPAuse()->isEnabled()) {
            on << "Pause";
        }
        if (panel().imgbtnStop()->isEnabled()) {
            on << "Stop";
        }
        if (panel().imgbtnSnap()->isEnabled()) {
            on << "Snap";
        }
        if (panel().trcPreview()->isEnabled()) {
            on << "bar";
        }
        return on.join(' ');
    }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TfrmMain> window;
    QStringList openedFolders;
};

TEST_F(PreviewPanelTest, ControlsStartStoppedAndCarryTheirHints) {
    open();
    EXPECT_EQ(enabled(), "Play");
    EXPECT_TRUE(panel().PreviewStopped);
    EXPECT_FALSE(panel().PreviewPaused);
    EXPECT_EQ(panel().lblTime()->text(), "00:00:00");
    EXPECT_EQ(panel().lblPTS()->text(), "00:00:00");
    EXPECT_EQ(panel().pan1()->size(), QSize(243, 171));
    EXPECT_EQ(panel().trcPreview()->width(), 193);
    EXPECT_EQ(panel().trcVolume()->maximum(), 128);
    EXPECT_FALSE(panel().imgPreview()->isVisible());
    const std::pair<QToolButton*, const char*> hints[] = {{panel().imgbtnPlay(), "play"},
                                                          {panel().imgbtnPAuse(), "pause"},
                                                          {panel().imgbtnStop(), "stop"},
                                                          {panel().imgbtnSnap(), "capture image"},
                                                          {panel().imgbtnTrack(), "Sound track"}};
    for (const auto& [button, hint] : hints) {
        EXPECT_EQ(button->toolTip(), hint);
        EXPECT_EQ(button->accessibleName(), hint);
        EXPECT_TRUE(button->text().isEmpty() ||
                    button->toolButtonStyle() == Qt::ToolButtonIconOnly);
    }
    for (QWidget* w :
         {static_cast<QWidget*>(panel().trcPreview()), static_cast<QWidget*>(panel().trcVolume()),
          static_cast<QWidget*>(panel().pan1())}) {
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
    // Tab runs from the seek bar to the volume, then along the buttons to Mute.
    const auto nextTabStop = [](QWidget* w) {
        do {
            w = w->nextInFocusChain();
        } while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    QWidget* const chain[] = {panel().trcPreview(),  panel().trcVolume(),  panel().imgbtnPlay(),
                              panel().imgbtnPAuse(), panel().imgbtnStop(), panel().imgbtnSnap(),
                              panel().imgbtnTrack(), panel().ckMute()};
    for (size_t i = 0; i + 1 < std::size(chain); ++i) {
        EXPECT_EQ(nextTabStop(chain[i]), chain[i + 1]) << chain[i]->objectName().toStdString();
    }
}

// A film with two sound tracks plays its default one; the track button's menu, opened and
// used with the keyboard while playing, switches to the other and playing goes on. A file of
// one sound track leaves the button disabled.
TEST_F(PreviewPanelTest, TheTrackButtonSwitchesSoundTracksWhilePlaying) {
    const QString film = filmWithTracks(dir.path());
    ASSERT_FALSE(film.isEmpty());
    TfrmMain& w = open({film, fixtures::h264AacMp4()});
    w.lvFiles()->selectRow(0);
    panel().Play();
    EXPECT_EQ(player().AudioTrack(), 2);
    ASSERT_TRUE(panel().imgbtnTrack()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return player().CurrentPosition() > 500000; }));
    const int64_t before = player().CurrentPosition();

    QStringList items, checked;
    QString chosen;
    QTimer::singleShot(100, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        auto* menu = qobject_cast<QMenu*>(popup);
        ASSERT_TRUE(menu);
        for (QAction* a : menu->actions()) {
            items << a->text();
            if (a->isChecked()) {
                checked << a->text();
            }
        }
        QTest::keyClick(popup, Qt::Key_Down);
        if (menu->activeAction() && menu->activeAction()->isChecked()) {
            QTest::keyClick(popup, Qt::Key_Up);
        }
        chosen = menu->activeAction() ? menu->activeAction()->text() : QString();
        QTest::keyClick(popup, Qt::Key_Return);
    });
    panel().imgbtnTrack()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !chosen.isEmpty(); }));
    EXPECT_EQ(items, QStringList({"Sound 1: eng \"Main\" (aac)",
                                  "Sound 2: spa \"Commentary\" (aac, default, commentary)"}));
    EXPECT_EQ(checked, QStringList({items.value(1)}));
    EXPECT_EQ(chosen, items.value(0));
    EXPECT_EQ(player().AudioTrack(), 1);
    EXPECT_FALSE(panel().PreviewStopped);
    EXPECT_GE(player().CurrentPosition(), before - 100000);
    ASSERT_TRUE(waitUntil([&] { return player().CurrentPosition() > before + 300000; }));

    panel().Stop();
    EXPECT_FALSE(panel().imgbtnTrack()->isEnabled());
    w.lvFiles()->selectRow(1);
    panel().Play();
    EXPECT_FALSE(panel().imgbtnTrack()->isEnabled());
}

TEST_F(PreviewPanelTest, StateTable) {
    open({fixtures::h264AacMp4()});
    struct Step {
        const char* action;
        const char* buttons;
        bool stopped, paused, open;
    };
    const Step steps[] = {
        {"Play", "Pause Stop Snap bar", false, false, true},
        {"Pause", "Play Stop Snap bar", false, true, true},
        {"Pause", "Play Stop Snap bar", false, true, true},  // ignored when paused
        {"Play", "Pause Stop Snap bar", false, false, true}, // resumes
        {"Stop", "Play", true, false, false},
        {"Stop", "Play", true, false, false}, // ignored when stopped
        {"Play", "Pause Stop Snap bar", false, false, true},
        {"Pause", "Play Stop Snap bar", false, true, true},
        {"Stop", "Play", true, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        const QString a = QLatin1String(s.action);
        if (a == "Play") {
            panel().Play();
        } else if (a == "Pause") {
            panel().Pause();
        } else {
            panel().Stop();
        }
        EXPECT_EQ(enabled(), QLatin1String(s.buttons));
        EXPECT_EQ(panel().PreviewStopped, s.stopped);
        EXPECT_EQ(panel().PreviewPaused, s.paused);
        EXPECT_EQ(player().IsOpen(), s.open);
        EXPECT_EQ(player().IsPaused(), s.paused);
    }
    EXPECT_EQ(panel().lblTime()->text(), "00:00:00");
    EXPECT_TRUE(panel().pan1()->picture().isNull());
}

TEST_F(PreviewPanelTest, OpeningFillsTheLogTheDurationAndTheSeekBar) {
    TfrmMain& w = open({fixtures::h264AacMp4(), fixtures::odd321x241()});
    w.lvFiles()->clearSelection();
    click(panel().imgbtnPlay());
    // No row was selected: row 0 is selected and played.
    EXPECT_EQ(w.lvFiles()->selectedRow(), 0);
    EXPECT_EQ(player().FileName(), fixtures::h264AacMp4());
    EXPECT_EQ(panel().lblPTS()->text(), "0:00:03");
    EXPECT_EQ(panel().PreviewDuration, player().Duration());
    EXPECT_EQ(panel().trcPreview()->maximum(), 193);
    EXPECT_TRUE(panel().trcPreview()->thumbVisible());
    const QString log = w.mmoLog()->toPlainText();
    EXPECT_TRUE(log.contains("Video: h264")) << log.toStdString();
    EXPECT_TRUE(log.contains("duration: 3.00, frame size: 320x240")) << log.toStdString();
    // Pictures arrive at the panel's size; the position text follows playback.
    ASSERT_TRUE(waitUntil([&] { return panel().pan1()->paintedCount() > 2; }));
    EXPECT_EQ(panel().pan1()->picture().size(), QSize(243, 171));
    ASSERT_TRUE(waitUntil([&] { return panel().lblTime()->text() != "00:00:00"; }));
    EXPECT_TRUE(panel().lblTime()->text().startsWith("00:00:0"));
    EXPECT_EQ(panel().lblTime()->text().size(), 12);
}

TEST_F(PreviewPanelTest, DoubleClickPlaysTheSelectedRowOrResumes) {
    TfrmMain& w = open({fixtures::h264AacMp4(), fixtures::odd321x241()});
    // A real double click: press and release (which select the row), then the double click.
    auto doubleClick = [&](int row) {
        const QPoint at =
            w.lvFiles()->visualRect(w.lvFiles()->model()->index(row, ColLength)).center();
        QTest::mouseClick(w.lvFiles()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w.lvFiles()->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(1);
    EXPECT_EQ(player().FileName(), fixtures::odd321x241());
    click(panel().imgbtnPAuse());
    // Paused: a double click on another row resumes the paused file.
    doubleClick(0);
    EXPECT_EQ(player().FileName(), fixtures::odd321x241());
    EXPECT_FALSE(panel().PreviewPaused);
    EXPECT_FALSE(player().IsPaused());
    // Playing: a double click opens the clicked row instead.
    doubleClick(0);
    EXPECT_EQ(player().FileName(), fixtures::h264AacMp4());
}

TEST_F(PreviewPanelTest, PlayOnAnEmptyListWaitsForAnAddThatAddsFiles) {
    TfrmMain& w = open();
    click(panel().imgbtnPlay()); // the Add dialog is cancelled
    EXPECT_EQ(dialogs.lastFilter.isEmpty(), false);
    EXPECT_TRUE(panel().PlayAfterAdd);
    EXPECT_FALSE(player().IsOpen());
    EXPECT_EQ(enabled(), "Play");
    dialogs.fileAnswers.enqueue({fixtures::videoOnly()});
    w.Add();
    EXPECT_FALSE(panel().PlayAfterAdd);
    EXPECT_TRUE(player().IsOpen());
    EXPECT_EQ(player().FileName(), fixtures::videoOnly());
    EXPECT_EQ(enabled(), "Pause Stop Snap bar");
}

TEST_F(PreviewPanelTest, EndOfFileRestsOnTheFirstFrameAndStartClosesThePlayer) {
    TfrmMain& w = open({fixtures::redBlueAt1200ms()});
    click(panel().imgbtnPlay());
    TSeekBar* bar = panel().trcPreview();
    // Releasing the mouse at the bar's right end seeks to the end.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 1, bar->height() / 2));
    EXPECT_EQ(bar->value(), bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return panel().PreviewStopped; }, 4000));
    EXPECT_EQ(enabled(), "Play");
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(panel().lblTime()->text(), "00:00:00");
    EXPECT_EQ(panel().lblPTS()->text(), "00:00:00");
    // The player still holds the file, paused on the first (red) frame.
    EXPECT_TRUE(player().IsOpen());
    EXPECT_TRUE(player().IsPaused());
    ASSERT_TRUE(waitUntil([&] { return panel().pan1()->pictureTime() == 0; }));
    // The panel may show time 0 a moment before the player has the frame it shows again (black
    // until then); what must come is the red first frame, not the blue last one.
    ASSERT_TRUE(waitUntil([&] {
        const QImage shown = player().CurrentFrame();
        return !shown.isNull() && qRed(shown.pixel(80, 60)) > 150;
    }));
    EXPECT_EQ(player().CurrentPosition(), 0);
    EXPECT_LT(qBlue(player().CurrentFrame().pixel(80, 60)), 100);
    // The panel's Stop is ignored now, but stopping before a conversion closes the player.
    panel().Stop();
    EXPECT_TRUE(player().IsOpen());
    w.stopPlayer();
    EXPECT_FALSE(player().IsOpen());
    // Play opens the file again from its start.
    click(panel().imgbtnPlay());
    EXPECT_TRUE(player().IsOpen());
    EXPECT_EQ(enabled(), "Pause Stop Snap bar");
}

TEST_F(PreviewPanelTest, StartRemoveAndClearStopThePlayer) {
    TfrmMain& w = open({fixtures::h264AacMp4()});
    click(panel().imgbtnPlay());
    ASSERT_TRUE(player().IsOpen());
    w.lvFiles()->model()->setAllChecked(false);
    w.Start();                      // nothing checked: a warning, but the player has stopped first
    EXPECT_TRUE(player().IsOpen()); // the warning comes before anything stops
    w.Clear();
    EXPECT_FALSE(player().IsOpen());
    EXPECT_TRUE(panel().PreviewStopped);
    w.addFiles({fixtures::h264AacMp4()});
    click(panel().imgbtnPlay());
    w.Remove();
    EXPECT_FALSE(player().IsOpen());
    EXPECT_EQ(enabled(), "Play");
}

TEST_F(PreviewPanelTest, SeekBarSeeksOnReleaseAndByTheKeys) {
    open({fixtures::redBlueAt1200ms()});
    qint64 lastPainted = -1;
    QObject::connect(panel().pan1(), &TFrameSurface::picturePainted,
                     [&](qint64 pts) { lastPainted = pts; });
    click(panel().imgbtnPlay());
    click(panel().imgbtnPAuse());
    serveEvents(100); // a picture already on its way when Pause came is painted first
    // Until the paused player's last picture is painted (a slow first frame may come only
    // now): the picture painted after the seek below is the seek's.
    ASSERT_TRUE(
        waitUntil([&] { return lastPainted >= 0 && lastPainted == player().CurrentPosition(); }));
    TSeekBar* bar = panel().trcPreview();
    // A release in the middle of the bar seeks to the middle of the file; the paused player
    // shows the frame there.
    const QPoint middle(bar->width() / 2, bar->height() / 2);
    const int painted = panel().pan1()->paintedCount();
    QTest::mousePress(bar, Qt::LeftButton, {}, middle);
    const int position = bar->value();
    EXPECT_GT(position, 0);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, middle);
    const int64_t expected =
        TSeekBar::positionToTime(position, bar->maximum(), player().Duration());
    ASSERT_TRUE(waitUntil([&] { return panel().pan1()->paintedCount() > painted; }));
    const int64_t shown = panel().pan1()->pictureTime();
    EXPECT_LE(shown, expected);
    EXPECT_GT(shown + 40000, expected);
    EXPECT_EQ(player().CurrentPosition(), shown);
    // The player's keys on the focused bar seek at once: Home to the first frame, End to the
    // last, and the paused player shows each.
    bar->setFocus();
    ASSERT_TRUE(bar->hasFocus());
    const struct {
        Qt::Key key;
        int64_t from, to; // where the picture's time must lie
    } keys[] = {{Qt::Key_Home, 0, 40000},
                {Qt::Key_End, player().Duration() - 80000, player().Duration()}};
    for (const auto& k : keys) {
        const int before = panel().pan1()->paintedCount();
        QTest::keyClick(QApplication::focusWidget(), k.key);
        ASSERT_TRUE(waitUntil([&] { return panel().pan1()->paintedCount() > before; }));
        EXPECT_GE(panel().pan1()->pictureTime(), k.from) << k.key;
        EXPECT_LE(panel().pan1()->pictureTime(), k.to) << k.key;
    }
}

TEST_F(PreviewPanelTest, VolumeAndMuteComeFromTheSettingsAndAreStored) {
    struct Case {
        const char* volume; // null: no key
        const char* mute;
        int shown;
        bool muted;
    };
    for (const Case& c : {Case{nullptr, nullptr, 0, false}, Case{"200", "1", 64, true},
                          Case{"-1", "2", 64, false}, Case{"100", "0", 100, false}}) {
        SCOPED_TRACE(c.volume ? c.volume : "missing");
        if (window) {
            dialogs.answers.enqueue(true);
            window->close();
            window.reset();
        }
        QFile::remove(settingsPath());
        if (c.volume) {
            ini().writeString(settings::Section, settings::Volume, QLatin1String(c.volume));
            ini().writeString(settings::Section, settings::Mute, QLatin1String(c.mute));
        }
        open();
        EXPECT_EQ(panel().trcVolume()->value(), c.shown);
        EXPECT_EQ(player().AudioVolume(), c.shown);
        EXPECT_EQ(panel().ckMute()->isChecked(), c.muted);
        EXPECT_EQ(player().Mute(), c.muted);
    }
    // Keys change the volume without storing it; a mouse release on the bar stores it.
    QSlider* volume = panel().trcVolume();
    volume->setFocus();
    QTest::keyClick(volume, Qt::Key_Right);
    EXPECT_EQ(player().AudioVolume(), 101);
    EXPECT_EQ(ini().readInteger(settings::Section, settings::Volume, -1), 100);
    QTest::mouseClick(volume, Qt::LeftButton, {}, QPoint(2, volume->height() / 2));
    EXPECT_EQ(ini().readInteger(settings::Section, settings::Volume, -1), volume->value());
    EXPECT_EQ(player().AudioVolume(), volume->value());
    QTest::mouseClick(panel().ckMute(), Qt::LeftButton);
    EXPECT_TRUE(player().Mute());
    EXPECT_EQ(ini().readInteger(settings::Section, settings::Mute, -1), 1);
}

TEST(PreviewTexts, TimeTexts) {
    EXPECT_EQ(durationText(2500000), "0:00:02");
    EXPECT_EQ(durationText(3500000), "0:00:04");
    EXPECT_EQ(durationText(125000000), "0:02:05");
    EXPECT_EQ(durationText(3600000000LL * 25), "25:00:00");
    EXPECT_EQ(durationText(-1000000), "0:00:00");
    EXPECT_EQ(microsecondsText(0), "00:00:00.000");
    EXPECT_EQ(microsecondsText(3723456789LL), "01:02:03.456");
    EXPECT_EQ(microsecondsText(3600000000LL * 100 + 999), "100:00:00.000");
}

TEST_F(PreviewPanelTest, SnapshotWritesTheChosenFilesOfTheFrameShown) {
    struct Case {
        int full, small, bmp, jpg;
        QStringList files;
    };
    const QList<Case> cases{
        {1,
         1,
         1,
         1,
         {"Snapshot_full.bmp", "Snapshot_full.jpg", "Snapshot_small.bmp", "Snapshot_small.jpg"}},
        {0, 1, 1, 1, {"Snapshot_small.bmp", "Snapshot_small.jpg"}},
        {1, 0, 0, 1, {"Snapshot_full.jpg"}},
        {1, 1, 2, 1, {"Snapshot_full.jpg", "Snapshot_small.jpg"}}, // only 1 means yes
        {1, 1, 0, 0, {}},
    };
    open({fixtures::redBlueAt1200ms()});
    click(panel().imgbtnPlay());
    click(panel().imgbtnPAuse());
    ASSERT_TRUE(waitUntil([&] { return player().CurrentPosition() >= 0; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.join(',').toStdString());
        QDir(dir.file("snaps")).removeRecursively();
        IniFile settings = ini();
        settings.writeInteger(settings::Section, settings::SnapFullSize, c.full);
        settings.writeInteger(settings::Section, settings::SnapSmallSize, c.small);
        settings.writeInteger(settings::Section, settings::SnapBmp, c.bmp);
        settings.writeInteger(settings::Section, settings::SnapJpg, c.jpg);
        openedFolders.clear();
        click(panel().imgbtnSnap());
        EXPECT_EQ(QDir(dir.file("snaps")).entryList(QDir::Files), c.files);
        EXPECT_EQ(openedFolders, QStringList{dir.file("snaps")});
    }
    // The full picture is the frame shown at its own size; the small one has the panel's size.
    for (const QString& key : {settings::SnapBmp, settings::SnapJpg}) {
        ini().writeInteger(settings::Section, key, 1);
    }
    click(panel().imgbtnSnap());
    const QImage frame = player().CurrentFrame();
    EXPECT_EQ(frame.size(), QSize(160, 120));
    EXPECT_EQ(QImage(dir.file("snaps/Snapshot_full.bmp")).convertToFormat(QImage::Format_RGB888),
              frame);
    EXPECT_EQ(QImage(dir.file("snaps/Snapshot_full.jpg")).size(), QSize(160, 120));
    EXPECT_EQ(QImage(dir.file("snaps/Snapshot_small.bmp")).size(), QSize(243, 171));
    EXPECT_EQ(QImage(dir.file("snaps/Snapshot_small.jpg")).size(), QSize(243, 171));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(PreviewPanelTest, SnapshotToAFolderThatCannotBeMadeWarnsAndGoesToTheDefaultFolder) {
    // The default folder lies below the home folder: keep it inside the test's own folder.
    qputenv("HOME", dir.file("home").toUtf8());
    open({fixtures::redBlueAt1200ms()});
    // A folder below a plain file can never be made.
    QFile blocker(dir.file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString bad = dir.file("blocker/snaps");
    ini().writeString(settings::Section, settings::SnapOutPutDir, bad);
    click(panel().imgbtnPlay());
    click(panel().imgbtnPAuse());
    ASSERT_TRUE(waitUntil([&] { return player().CurrentPosition() >= 0; }));
    click(panel().imgbtnSnap());
    const QString fallback = settings::defaultFolder();
    ASSERT_TRUE(fallback.startsWith(dir.file("home"))) << fallback.toStdString();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].caption, "Warning");
    EXPECT_EQ(dialogs.shown[0].text, "Cannot create output directory:" + bad +
                                         ".It will create default directory " + fallback + "!");
    // As the warning says, the snapshot goes to the default folder.
    EXPECT_TRUE(QFileInfo::exists(QDir(fallback).filePath("Snapshot_full.bmp")));
    EXPECT_EQ(openedFolders, QStringList{fallback});
    EXPECT_EQ(ini().readString(settings::Section, settings::SnapOutPutDir, {}), fallback);
}

TEST(SnapshotFiles, AFailedWriteLeavesThePreviousFileWhole) {
    TempDir dir;
    QImage good(64, 48, QImage::Format_RGB888);
    good.fill(Qt::red);
    SnapshotChoice choice;
    ASSERT_EQ(writeSnapshotFiles(dir.path(), good, good, choice).size(), 4);
    QFile previous(dir.file("Snapshot_full.jpg"));
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    const QByteArray before = previous.readAll();
    previous.close();
    // Wider than JPEG allows: the BMP files are written, the first JPEG fails half-way.
    QImage wide(70000, 2, QImage::Format_RGB888);
    wide.fill(Qt::blue);
    try {
        writeSnapshotFiles(dir.path(), wide, good, choice);
        FAIL() << "the JPEG file was written";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Snapshot_full.jpg")) << e.what();
    }
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    EXPECT_EQ(previous.readAll(), before);
    EXPECT_EQ(QImage(dir.file("Snapshot_full.bmp")).width(), 70000);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

} // namespace
