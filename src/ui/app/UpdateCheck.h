// The update check the main window runs at every showing: fetch the feed, read the latest
// version, compare it with the program's own and offer the download page.
//
// The wait is asynchronous, not a local event loop: the show handling returns at once and the
// rest of the check runs when the reply arrives, on the UI thread. So a check can never hold a
// nested loop open under the window while it closes, hides for a skin change or is destroyed;
// start() abandons a check still waiting, and so do abort() and the object's destruction (the
// window owns it). UI thread only.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace quarn {

class FeedDownload;
class TGlobalObject;

class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    // `window` parents the question box and owns the check.
    explicit TUpdateCheck(QWidget* window);

    // Starts a check with the context's settings file, product name, version text and download
    // page, abandoning one still waiting. Returns false when none starts: "CheckUpdates=0", no
    // usable feed address or no cache folder.
    bool start(const TGlobalObject& context);
    // Abandons a waiting check: nothing more is shown.
    void abort();
    bool pending() const;
    // The download's read time-out (15 s unless a test shortens it).
    void setTimeout(int milliseconds);

    // The version text the last check read from the feed.
    QString LatestVersion;

signals:
    // The user said Yes and the download page was opened; the window closes without asking.
    void upgradeAccepted();
    // A started check ended (silently, with an error report, or after the question).
    void finished();

private:
    void onDownloaded(bool ok);
    void evaluate();

    QWidget* m_window;
    FeedDownload* m_download;
    QString m_feedFile;
    QString m_productName;
    QString m_versionText;
    QString m_downloadPage;
};

} // namespace quarn
