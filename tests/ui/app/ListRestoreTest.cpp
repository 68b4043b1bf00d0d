// The media list survives an exit, a crash and a power cut. The window prepares a list (files
// added, one unchecked with a click, one edited in the watermark editor) or runs a batch in a
// child process that is killed with SIGKILL; a new window on the same folder must show the
// same list. Damaged list files give an empty list and one message, and are kept aside.
#include "conversion/ListFile.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "ui/app/WinMain.h"
#include "ui/conversion/MediaList.h"
#include "ui/effects/WinWaterMark.h"

#include "Fixtures.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace quarn;

namespace {

const char* const ReadyMark = "QUARN-LIST-READY";

// The shipped settings, converting with the H.264 profile at 320x240 into out/.
void prepareFolder(const test::TempDir& dir) {
    dir.copyShippedSettings();
    IniFile ini(dir.file("quarnmkvconverter.ini"));
    ini.writeString(settings::Section, settings::OutPutDir, dir.file("out"));
    ini.writeInteger(settings::Section, settings::FormatCode, 103);
    ini.writeString("formatInfo103", "paraVideoSize", "320x240");
}

QStringList sources() {
    return {fixtures::h264AacMp4(), fixtures::redThenBlue12s(), fixtures::audioOnlyMp3()};
}

// What a row shows and keeps, as one line.
QString rowText(const MediaListModel& model, int i) {
    const MediaRow& r = model.row(i);
    return QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7")
        .arg(QFileInfo(r.caption()).fileName(), r.checked ? "checked" : "unchecked", r.progress,
             r.destination, r.trimmedLength, r.record.WaterText, QString::number(int(r.outcome)));
}

QStringList listText(const MediaListModel& model) {
    QStringList rows;
    for (int i = 0; i < model.rowCount(); ++i) {
        rows << rowText(model, i);
    }
    return rows;
}

// The child's last step: the list is on disk, the parent may kill at once; the UI thread
// serves nothing more.
[[noreturn]] void announceAndWait(TfrmMain& window) {
    window.flushList();
    for (const QString& line : listText(*window.lvFiles()->model())) {
        std::printf("%s\n", line.toUtf8().constData());
    }
    std::printf("%s\n", ReadyMark);
    std::fflush(stdout);
    for (;;) {
        pause();
    }
}

// Runs this program's child test on `folder` and kills it with SIGKILL once it is ready.
// Returns the rows the child showed when it was killed.
QStringList runAndKill(const QString& folder, const char* mode) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUARN_LIST_CHILD", folder);
    env.insert("QUARN_LIST_MODE", QLatin1String(mode));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ListChild.PrepareThenWait"});
    EXPECT_TRUE(child.waitForStarted());
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains(ReadyMark) && child.state() == QProcess::Running &&
           clock.elapsed() < 120000) {
        child.waitForReadyRead(500);
        out += child.readAllStandardOutput();
    }
    EXPECT_TRUE(out.contains(ReadyMark)) << out.toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    QStringList shown;
    for (const QByteArray& line : out.split('\n')) {
        if (line.contains(" | ")) {
            shown << QString::fromUtf8(line);
        }
    }
    return shown;
}

class ListRestoreTest : public ::testing::Test {
protected:
    void SetUp() override { prepareFolder(dir); }
    void TearDown() override { closeWindow(); }

    TfrmMain& openWindow() {
        window = std::make_unique<TfrmMain>(dir.path());
        window->openFolder = [](const QString&) {};
        window->shutDown = [] {};
        window->show();
        QCoreApplication::processEvents();
        return *window;
    }
    void closeWindow() {
        if (window) {
            dialogs.answers.enqueue(true);
            window->close();
            window.reset();
        }
    }
    MediaListModel& model() { return *window->lvFiles()->model(); }
    QString listPath() const { return dir.file("quarnmkvconverter-list.json"); }

    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmMain> window;
};

} // namespace

// The child side of the kill tests.
TEST(ListChild, PrepareThenWait) {
    const QString folder = qEnvironmentVariable("QUARN_LIST_CHILD");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of the ListRestoreTest kill tests";
    }
    test::ScriptedDialogs dialogs;
    TfrmMain window(folder);
    window.openFolder = [](const QString&) {};
    window.shutDown = [] {};
    window.show();
    window.addFiles(sources());
    TlvFiles* list = window.lvFiles();
    MediaListModel& model = *list->model();
    ASSERT_EQ(model.rowCount(), 3);

    if (qEnvironmentVariable("QUARN_LIST_MODE") == "batch") {
        // Killed while the second file converts, the first one done.
        // After the window's own handler, which queues the list's write.
        QObject::connect(&model, &MediaListModel::listChanged, &window, [&] {
            if (model.row(0).outcome == RowOutcome::Finished &&
                model.row(1).outcome == RowOutcome::None && !model.row(1).progress.isEmpty()) {
                announceAndWait(window);
            }
        });
        window.Start();
        FAIL() << "the batch ended before the second file was seen converting";
    }

    // A click on the second row's check box unchecks it.
    const QRect cell = list->visualRect(model.index(1, ColSource));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(cell.left() + 8, cell.center().y()));
    ASSERT_FALSE(model.isChecked(1));
    // A text watermark on the first row, typed in the editor and taken with its Ok.
    list->selectRow(0);
    window.WaterMark(false);
    TfrmWaterMark* editor = window.waterMarkWindow();
    ASSERT_NE(editor, nullptr);
    editor->findChild<QTabWidget*>("pgWaterMark")->setCurrentIndex(0);
    QLineEdit* text = editor->findChild<QLineEdit*>("edtFont");
    text->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(text, "Holiday");
    QTest::mouseClick(editor->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    ASSERT_EQ(model.record(0)->WaterText, "Holiday");
    announceAndWait(window);
}

TEST_F(ListRestoreTest, AKilledWindowComesBackWithItsListChecksAndEdits) {
    const QStringList shown = runAndKill(dir.path(), "edit");
    ASSERT_EQ(shown.size(), 3);
    ASSERT_TRUE(shown[0].contains("Holiday")) << shown[0].toStdString();
    ASSERT_TRUE(shown[1].contains("unchecked")) << shown[1].toStdString();

    openWindow();
    EXPECT_EQ(listText(model()), shown);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(model().record(0)->SourceFile, fixtures::h264AacMp4());

    // Clear empties the list and its file.
    window->Clear();
    window->flushList();
    closeWindow();
    openWindow();
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_TRUE(readListFile(listPath()).problem.isEmpty());
}

TEST_F(ListRestoreTest, ABatchKilledHalfWayShowsItsFinishedRowAndTheOneThatWasConverting) {
    const QStringList shown = runAndKill(dir.path(), "batch");
    ASSERT_EQ(shown.size(), 3);

    // The killed batch left a temporary file for the row it was converting only: the third
    // row's conversion had not begun.
    const QStringList parts =
        QDir(dir.file("out"))
            .entryList({QStringLiteral(".*.part*")}, QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_LE(parts.size(), 1) << parts.join(' ').toStdString();
    for (const QString& part : parts) {
        EXPECT_FALSE(part.contains(QFileInfo(sources()[2]).completeBaseName()))
            << part.toStdString();
    }

    openWindow();
    ASSERT_EQ(model().rowCount(), 3);
    EXPECT_EQ(model().row(0).outcome, RowOutcome::Finished);
    EXPECT_EQ(model().row(0).progress, "100%");
    EXPECT_TRUE(QFileInfo(model().record(0)->OutputFile).isFile());
    EXPECT_EQ(model().row(1).outcome, RowOutcome::NotConverted);
    EXPECT_EQ(model().row(1).progress, "Not converted");
    EXPECT_EQ(model().row(2).outcome, RowOutcome::None);
    EXPECT_EQ(model().row(2).progress, "");
    // The finished row comes back unchecked: Start goes on with the other two.
    EXPECT_FALSE(model().isChecked(0));
    EXPECT_TRUE(model().isChecked(1));
    EXPECT_TRUE(model().isChecked(2));
    // Each row's Destination is the name the next Start writes: beside the finished file,
    // the first row's would be the next free one.
    const QFileInfo written(model().record(0)->OutputFile);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().row(0).destination != written.fileName(); }));
    EXPECT_EQ(model().row(0).destination,
              written.completeBaseName().replace("_(new)", "_(new_1)") + "." + written.suffix());
    QStringList before;
    for (int i = 0; i < 3; ++i) {
        before << model().row(i).destination;
    }
    window->Start();                                         // returns when the batch has ended
    EXPECT_EQ(model().row(0).outcome, RowOutcome::Finished); // not converted again
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(model().row(i).outcome, RowOutcome::Finished) << i;
        EXPECT_EQ(QFileInfo(model().record(i)->OutputFile).fileName(), before[i]) << i;
    }
    EXPECT_EQ(QDir(dir.file("out")).entryList(QDir::Files).size(), 3);
}

TEST_F(ListRestoreTest, AListFileThatCannotBeReadGivesAnEmptyListOneMessageAndIsKeptAside) {
    ListEntry row;
    row.record.SourceFile = fixtures::h264AacMp4();
    const QByteArray good = listToJson({row});
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated", good.left(good.size() - 20)},
        {"random bytes", QByteArray::fromHex("00ff8e17c3d2a5b6e7f8091a")},
        {"a newer version", "{\"format\": 7, \"rows\": []}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QDir(dir.path()).entryList({"*list.json*"}, QDir::Files)) {
            QFile::remove(dir.file(name));
        }
        QFile file(listPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        dialogs.shown.clear();

        openWindow();
        EXPECT_EQ(model().rowCount(), 0);
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].text.startsWith("The list of files could not be restored"))
            << dialogs.shown[0].text.toStdString();
        const QStringList aside =
            QDir(dir.path()).entryList({"quarnmkvconverter-list.json.unreadable-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        // The next change writes a new list; the one kept aside stays as it was.
        window->addFiles({fixtures::h264AacMp4()});
        window->flushList();
        EXPECT_EQ(readListFile(listPath()).rows.size(), 1);
        QFile kept(dir.file(aside[0]));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes);
        closeWindow();
    }
}

// A pipe held the window on its splash for good, a link to /dev/zero grew it by gigabytes: the
// window starts with an empty list and one message, the entry kept aside as it is.
TEST_F(ListRestoreTest, APipeOrADeviceInTheListFilesPlaceStartsAnEmptyList) {
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make;
    };
    const Case cases[] = {
        {"a pipe",
         [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"a link to /dev/zero", [](const QString& p) { return QFile::link("/dev/zero", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QDir::Filters every = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
        for (const QString& name : QDir(dir.path()).entryList({"*list.json*"}, every)) {
            QFile::remove(dir.file(name));
        }
        ASSERT_TRUE(c.make(listPath()));
        dialogs.shown.clear();

        openWindow();
        EXPECT_EQ(model().rowCount(), 0);
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].text.contains("not a regular file"))
            << dialogs.shown[0].text.toStdString();
        const QStringList aside =
            QDir(dir.path()).entryList({"quarnmkvconverter-list.json.unreadable-*"}, every);
        ASSERT_EQ(aside.size(), 1);
        window->addFiles({fixtures::h264AacMp4()});
        window->flushList();
        EXPECT_EQ(readListFile(listPath()).rows.size(), 1);
        closeWindow();
    }
}

TEST_F(ListRestoreTest, AFileThatIsGoneComesBackMissingUncheckedAndNamed) {
    const QString gone = dir.file("gone.mp4");
    QFile::copy(fixtures::h264AacMp4(), gone);
    openWindow();
    window->addFiles({gone, fixtures::mpeg4Mp3Avi()});
    ASSERT_EQ(model().rowCount(), 2);
    closeWindow();
    QFile::remove(gone);
    dialogs.shown.clear();

    openWindow();
    ASSERT_EQ(model().rowCount(), 2);
    EXPECT_EQ(model().row(0).outcome, RowOutcome::Missing);
    EXPECT_EQ(model().row(0).progress, "Missing");
    EXPECT_FALSE(model().isChecked(0));
    EXPECT_FALSE(model().data(model().index(0, ColProgress), Qt::ToolTipRole).toString().isEmpty());
    EXPECT_EQ(model().row(1).outcome, RowOutcome::None);
    EXPECT_TRUE(model().isChecked(1));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.contains(gone)) << dialogs.shown[0].text.toStdString();
}

TEST_F(ListRestoreTest, ThePreferenceTurnsTheRestoreOff) {
    openWindow();
    window->addFiles({fixtures::h264AacMp4()});
    closeWindow();
    IniFile(dir.file("quarnmkvconverter.ini"))
        .writeBool(settings::Section, settings::RestoreList, false);
    openWindow();
    EXPECT_EQ(model().rowCount(), 0);
    IniFile(dir.file("quarnmkvconverter.ini"))
        .writeBool(settings::Section, settings::RestoreList, true);
    closeWindow();
    openWindow();
    EXPECT_EQ(model().rowCount(), 1);
}
