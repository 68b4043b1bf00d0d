// The whole update check on the real main window against a local HTTP server: the question,
// the upgrade, the silent failures, the error report, and closing or reskinning the window
// while the feed is on its way.
#include "ui/app/UpdateCheck.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "ui/app/WinAbout.h"
#include "ui/app/WinMain.h"
#include "ui/widgets/Skins.h"
#include "update/UpdateFeed.h"

#include "FeedServer.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "UrlRecorder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace quarn;

namespace {

// Each test gets its own settings folder, scripted dialogs, a local feed server and a recorder for
// the https pages the program would open.
class UpdateCheckTest : public ::testing::Test {
protected:
    // The cache is moved into the test's folder before any window exists, so the stored feed lands
    // in dir/cache. The feed address is written to the settings file first, so the window's check
    // asks the local server.
    void SetUp() override {
        initAppearanceResources();
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", dir.file("cache").toUtf8());
        IniFile(settingsPath())
            .writeString(settings::Section, settings::UpdateFeed, server.address());
    }
    // ClosingForUpgrade makes close skip the exit question, so no scripted answer is needed. The
    // window is destroyed before XDG_CACHE_HOME is restored.
    void TearDown() override {
        if (window && window->isVisible()) {
            window->ClosingForUpgrade = true;
            window->close();
        }
        window.reset();
        qputenv("XDG_CACHE_HOME", m_oldCache);
    }

    QString settingsPath() const { return dir.file("quarnmkvconverter.ini"); }
    // Creates and shows the main window; returns once its check has ended.
    void showAndWait(int timeoutMs = FeedDownload::DefaultTimeoutMs) {
        window = std::make_unique<TfrmMain>(dir.path());
        window->updateCheck()->setTimeout(timeoutMs);
        QSignalSpy ended(window->updateCheck(), &TUpdateCheck::finished);
        window->show();
        ASSERT_TRUE(ended.wait(10000));
    }
    // Creates and shows the main window and waits until its request reached the server.
    void showAndWaitForRequest() {
        window = std::make_unique<TfrmMain>(dir.path());
        window->show();
        // The server holds the request unanswered, so the check must still be pending once it has
        // arrived.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, 5000));
        EXPECT_TRUE(window->updateCheck()->pending());
    }

    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    test::FeedServer server;
    test::UrlRecorder pages{QStringLiteral("https")};
    std::unique_ptr<TfrmMain> window;

private:
    QByteArray m_oldCache;
};

// The yes is queued before the window shows, because the question comes during the check. Feed
// version 3.31 counts as newer, so the page opens once and the window closes with only that one
// dialog.
TEST_F(UpdateCheckTest, NewerVersionAsksAndYesOpensTheDownloadPageAndCloses) {
    server.respond(200, test::FeedServer::feed("3.31"));
    dialogs.answers.enqueue(true);
    showAndWait();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].caption, "Warning - New Version Available for Download.");
    EXPECT_EQ(dialogs.shown[0].text, "Do you want to upgrade to Quarn MKV Converter 3.31 now?");
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(window->updateCheck()->LatestVersion, "3.31");
    ASSERT_EQ(pages.urls.size(), 1);
    EXPECT_EQ(pages.urls[0].toString(), window->globalObject()->DownloadPage());
    // Closed without the exit question.
    EXPECT_TRUE(window->ClosingForUpgrade);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dialogs.shown.size(), 1);
}

// No answer is queued for the update question, and the window stays. Because ClosingForUpgrade
// stays false, the later close asks the exit question as the second dialog.
TEST_F(UpdateCheckTest, NoKeepsTheWindowAndTheNextShowingAsksTheExitQuestionAgain) {
    server.respond(200, test::FeedServer::feed("4"));
    showAndWait();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->ClosingForUpgrade);
    EXPECT_TRUE(pages.urls.isEmpty());
    dialogs.answers.enqueue(true);
    window->close();
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].text, "Do you really want to exit?");
}

TEST_F(UpdateCheckTest, NoNewerVersionOrAnHttpErrorStaysSilent) {
    struct Case {
        int status;
        QByteArray version;
    };
    // Feed versions 3.3, 3.30 and 3.2 are not newer. Status 404 and 500 carry the newer 9.0 in
    // their body and must stay silent all the same. Each round closes its window, and the next
    // showAndWait replaces it.
    for (const Case& c : {Case{200, "3.3"}, Case{200, "3.30"}, Case{200, "3.2"}, Case{404, "9.0"},
                          Case{500, "9.0"}}) {
        server.respond(c.status, test::FeedServer::feed(c.version));
        showAndWait();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << c.status << " " << c.version.constData();
        EXPECT_TRUE(window->isVisible());
        window->ClosingForUpgrade = true;
        window->close();
    }
    EXPECT_TRUE(pages.urls.isEmpty());
}

TEST_F(UpdateCheckTest, AServerThatNeverAnswersLeavesTheWindowResponsive) {
    window = std::make_unique<TfrmMain>(dir.path());
    // At 500 ms the unanswered request times out well within the 10 s wait for finished.
    window->updateCheck()->setTimeout(500);
    QSignalSpy ended(window->updateCheck(), &TUpdateCheck::finished);
    window->show(); // returns at once; the check starts once the window has painted itself
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, 5000));
    EXPECT_TRUE(window->updateCheck()->pending());
    // The window goes on handling input while the request waits.
    TfrmAbout* about = window->showAbout(false);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(about));
    EXPECT_TRUE(window->updateCheck()->pending());
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(UpdateCheckTest, AnHtmlPageGivesOneErrorReport) {
    // There are four failures: plain HTML, unbalanced HTML, well-formed XML with the wrong root,
    // and the right root with an empty version element. Each must give exactly one error report.
    const QByteArray pages[] = {
        "<!DOCTYPE html>\n<html><head><title>Moved</title></head><body>Gone</body></html>",
        "<html><body><p>Maintenance<br></body></html>",
        "<html><body>Fine XML, wrong root</body></html>",
        R"(<XMLPackage><videoversion/></XMLPackage>)",
    };
    for (const QByteArray& page : pages) {
        // The list is cleared each round, so the count of one covers only this page.
        dialogs.shown.clear();
        server.respond(200, page, "text/html");
        showAndWait();
        ASSERT_EQ(dialogs.shown.size(), 1) << page.constData();
        EXPECT_EQ(dialogs.shown[0].caption, "Quarn MKV Converter");
        EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Error);
        EXPECT_FALSE(dialogs.shown[0].text.isEmpty());
        EXPECT_TRUE(window->isVisible());
        window->ClosingForUpgrade = true;
        window->close();
    }
}

TEST_F(UpdateCheckTest, ClosingOrDestroyingTheWindowWhileTheRequestWaitsIsSafe) {
    showAndWaitForRequest();
    dialogs.answers.enqueue(true);
    // Closing cancels the check, so the late 9.0 answer after it must show no upgrade question.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->updateCheck()->pending());
    server.respond(200, test::FeedServer::feed("9.0"));
    server.answerWaiting();
    QTest::qWait(300);
    ASSERT_EQ(dialogs.shown.size(), 1); // the exit question only
    EXPECT_TRUE(pages.urls.isEmpty());

    // With answer off and the request list emptied, the second showing waits for its own single
    // request. The window is then destroyed while that request waits.
    server.answer = false;
    server.requests.clear();
    showAndWaitForRequest();
    window.reset();
    server.answerWaiting();
    QTest::qWait(300);
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(UpdateCheckTest, ASkinChangeWhileTheRequestWaitsAsksOnce) {
    showAndWaitForRequest();
    window->chooseSkin(2); // hides and shows the window: a new check replaces the waiting one
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 2; }, 5000));
    QSignalSpy ended(window->updateCheck(), &TUpdateCheck::finished);
    server.respond(200, test::FeedServer::feed("3.4"));
    server.answerWaiting();
    ASSERT_TRUE(ended.wait(10000));
    // The short wait gives the replaced check time to report too, if it were still live. Only one
    // finished signal and one question may appear.
    QTest::qWait(200);
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(dialogs.shown.size(), 1);
    // This puts skin 0 back so later tests do not start from skin 2.
    applySkin(0);
}

TEST_F(UpdateCheckTest, CheckUpdatesZeroChecksNothing) {
    // With CheckUpdates at 0, nothing may be pending right after show(). No request may reach the
    // server within 200 ms.
    IniFile(settingsPath()).writeInteger(settings::Section, settings::CheckUpdates, 0);
    server.respond(200, test::FeedServer::feed("9.0"));
    window = std::make_unique<TfrmMain>(dir.path());
    window->show();
    EXPECT_FALSE(window->updateCheck()->pending());
    QTest::qWait(200);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(UpdateCheckTest, TheFeedIsKeptInTheCacheFolderNotTheCurrentOne) {
    // The current folder is switched to an empty folder during the check. It must still be empty
    // afterwards, and the feed's bytes must be under the cache folder set in SetUp.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir().mkpath(dir.file("cwd")));
    QDir::setCurrent(dir.file("cwd"));
    server.respond(200, test::FeedServer::feed("3.0"));
    showAndWait();
    QDir::setCurrent(before);
    EXPECT_TRUE(QDir(dir.file("cwd")).isEmpty());
    EXPECT_TRUE(feedCacheFile().startsWith(dir.file("cache") + '/'));
    QFile f(feedCacheFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), test::FeedServer::feed("3.0"));
}

} // namespace
