// Files named on the command line and handed over by a later start, on the real main window;
// the later start is the real program.
#include "ui/app/SingleInstance.h"
#include "ui/app/WinMain.h"
#include "ui/conversion/MediaList.h"

#include "Fixtures.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>

using namespace quarn;

namespace {

bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.copyShippedSettings();
        // A private runtime folder of this test: the socket's home, shared with the program
        // started below.
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    void TearDown() override {
        if (window) {
            dialogs.answers.enqueue(true);
            window->close();
        }
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    // The window as the program sets it up: files given at start, files from later starts.
    void openWindow(SingleInstance* instance, const QStringList& startFiles) {
        window = std::make_unique<TfrmMain>(dir.path());
        auto* feeder = new WindowFileFeeder(window.get(), startFiles);
        if (instance) {
            QObject::connect(instance, &SingleInstance::filesReceived, feeder,
                             &WindowFileFeeder::handOver);
        }
    }
    QStringList captions() const {
        QStringList list;
        const MediaListModel* model = window->lvFiles()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            list << model->index(row, 0).data().toString();
        }
        return list;
    }

    test::TempDir dir;
    test::TempDir runtime;
    test::ScriptedDialogs dialogs;
    QByteArray savedRuntime;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(InstanceTest, CommandLineFilesBecomeRowsWhenTheWindowFirstShows) {
    const QString saved = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(QUARN_FIXTURE_OUT));
    // As a shell passes them: one absolute, one relative to the current folder; a folder and a
    // repeated file are skipped as Add skips them.
    const QStringList files =
        commandLineFiles({fixtures::h264AacMp4(), QStringLiteral("mpeg4_mp3.avi"),
                          QStringLiteral("."), fixtures::h264AacMp4()});
    QDir::setCurrent(saved);

    openWindow(nullptr, files);
    QApplication::processEvents();
    EXPECT_EQ(window->lvFiles()->model()->rowCount(), 0) << "added before the window showed";
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->lvFiles()->model()->rowCount() == 2; }));
    EXPECT_EQ(captions(), QStringList({fixtures::h264AacMp4(), fixtures::mpeg4Mp3Avi()}));
}

TEST_F(InstanceTest, SecondStartHandsItsFileToTheRunningWindowAndEnds) {
    SingleInstance first;
    ASSERT_FALSE(first.handOverOrListen({fixtures::h264AacMp4()}));
    ASSERT_TRUE(first.isListening());
    EXPECT_TRUE(instanceSocketName().startsWith(runtime.path()));
    openWindow(&first, {fixtures::h264AacMp4()});
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->lvFiles()->model()->rowCount() == 1; }));

    // The real program, started from the fixtures' folder with a relative name, as a file
    // manager's "Open with" starts it.
    test::TempDir home;
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(QStringLiteral(QUARN_FIXTURE_OUT));
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(QUARN_BIN_DIR "/" QUARN_EXECUTABLE_NAME),
                 {QStringLiteral("h264_vorbis.mkv")});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }))
        << "the second start opened a program of its own";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    ASSERT_TRUE(waitUntil([&] { return window->lvFiles()->model()->rowCount() == 2; }));
    EXPECT_EQ(captions(), QStringList({fixtures::h264AacMp4(), fixtures::h264VorbisMkv()}));
    EXPECT_TRUE(first.isListening());
    // The second start made no settings of its own: it ended before any window existed.
    EXPECT_FALSE(QDir(home.path()).exists(QStringLiteral(".config/quarn")));
}

TEST_F(InstanceTest, HandedOverFilesWaitWhileAModalWindowIsOpen) {
    SingleInstance first;
    ASSERT_FALSE(first.handOverOrListen({}));
    openWindow(&first, {});
    window->show();
    QDialog modal(window.get());
    modal.setModal(true);
    modal.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);

    SingleInstance second;
    ASSERT_TRUE(second.handOverOrListen({fixtures::mpeg4Mp3Avi()}));
    EXPECT_FALSE(second.isListening());
    // The list stays as it is while the modal window is open (a batch's progress window, an
    // editor, the exit question) ...
    QDeadlineTimer settle(1500);
    while (!settle.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(window->lvFiles()->model()->rowCount(), 0);
    // ... and takes the file once it has closed.
    modal.close();
    ASSERT_TRUE(waitUntil([&] { return window->lvFiles()->model()->rowCount() == 1; }));
    EXPECT_EQ(captions(), QStringList({fixtures::mpeg4Mp3Avi()}));
}

TEST_F(InstanceTest, ASocketLeftBehindByAProgramThatDiedIsReplaced) {
    // Whatever a crashed program left at the socket's path.
    {
        QFile stale(instanceSocketName());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance first;
    EXPECT_FALSE(first.handOverOrListen({}));
    EXPECT_TRUE(first.isListening());
    QStringList received{QStringLiteral("none")};
    QObject::connect(&first, &SingleInstance::filesReceived,
                     [&](const QStringList& files) { received = files; });
    SingleInstance second;
    EXPECT_TRUE(second.handOverOrListen({}));
    // A start without files still reaches the running program (which comes to the front).
    ASSERT_TRUE(waitUntil([&] { return received.isEmpty(); }));
}

} // namespace
