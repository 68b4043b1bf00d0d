// Web pages and folders handed to the desktop; without a browser or a file manager a message
// shows the address or the folder, and an address that is no web page is never opened.
#include "ui/widgets/Desktop.h"

#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace quarn;

TEST(Desktop, WithoutABrowserOrFileManagerAMessageShowsWhereToGo) {
    test::ScriptedDialogs dialogs;
    QList<QUrl> handed;
    bool desktopTakesIt = false;
    setUrlOpener([&](const QUrl& url) {
        handed << url;
        return desktopTakesIt;
    });
    const QString page = QStringLiteral("https://www.quarnsoft.example/mkv-converter/");
    openWebPage(page);
    openFolderInFileManager(QStringLiteral("/home/u/Videos/videoconverter"));
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].text, "No web browser could be opened. The address is:\n" + page);
    EXPECT_EQ(dialogs.shown[1].text,
              "No file manager could be opened. The folder is:\n/home/u/Videos/videoconverter");
    EXPECT_EQ(handed,
              QList<QUrl>({QUrl(page), QUrl::fromLocalFile("/home/u/Videos/videoconverter")}));

    // A desktop that takes them: nothing to say. Not a web page: not handed over at all.
    desktopTakesIt = true;
    openWebPage(page);
    openWebPage(QStringLiteral("file:///etc/passwd"));
    openWebPage(QStringLiteral("javascript:alert(1)"));
    EXPECT_EQ(handed.size(), 3);
    EXPECT_EQ(dialogs.shown.size(), 2);
    setUrlOpener({});
}
