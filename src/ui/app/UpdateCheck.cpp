/*
 * Runs the update check in two halves. start() reads the settings, keeps the product name, version
 * text and download page in members, and begins downloading the feed into a cache file. When the
 * download's finished signal arrives, onDownloaded() hands the file to evaluate() and then emits
 * finished(). evaluate() reads the feed's version, compares it and asks the user whether to open
 * the download page.
 */
#include "ui/app/UpdateCheck.h"

#include "core/AppSettings.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "ui/widgets/Desktop.h"
#include "ui/widgets/Dialogs.h"
#include "ui/widgets/ErrorReport.h"
#include "update/UpdateFeed.h"

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace quarn {

TUpdateCheck::TUpdateCheck(QWidget* window)
    : QObject(window), m_window(window), m_download(new FeedDownload(this)) {
    connect(m_download, &FeedDownload::finished, this, &TUpdateCheck::onDownloaded);
}

bool TUpdateCheck::start(const TGlobalObject& context) {
    // Abandons any waiting download before the members it will read are replaced.
    abort();
    const IniFile ini = context.settings();
    if (!settings::checkUpdates(ini)) {
        return false;
    }
    m_feedFile = feedCacheFile();
    m_productName = context.ProductName();
    m_versionText = context.VersionText();
    m_downloadPage = context.DownloadPage();
    // With no cache file the check stops here and returns false before any download; otherwise the
    // download's start decides the result.
    return !m_feedFile.isEmpty() && m_download->DownloadToFile(feedAddress(ini), m_feedFile);
}

void TUpdateCheck::abort() {
    m_download->abort();
}

bool TUpdateCheck::pending() const {
    return m_download->pending();
}

void TUpdateCheck::setTimeout(int milliseconds) {
    m_download->setTimeout(milliseconds);
}

void TUpdateCheck::onDownloaded(bool ok) {
    // No connection, a time-out or an error status: as if there were no newer version.
    if (ok && QFileInfo::exists(m_feedFile)) {
        // A feed that is not XML or holds no number reaches the error report; the program
        // goes on.
        guarded([this] { evaluate(); });
    }
    // Emitted on every outcome, and only after evaluate() has returned, so listeners run after any
    // question has been answered.
    emit finished();
}

void TUpdateCheck::evaluate() {
    // Stored before the comparison, so it holds the feed's text even when that is not newer.
    LatestVersion = ReadXmlValue(m_feedFile, QStringLiteral("XMLPackage.videoversion"),
                                 QStringLiteral("number"), QStringLiteral("."));
    if (!isNewerVersion(m_versionText, LatestVersion)) {
        return;
    }
    const QString text =
        tr("Do you want to upgrade to %1 %2 now?").arg(m_productName, LatestVersion);
    // Only Yes opens the page and emits upgradeAccepted; No ends the check quietly.
    if (dialogs().question(m_window, tr("Warning - New Version Available for Download."), text)) {
        openWebPage(m_downloadPage);
        emit upgradeAccepted();
    }
}

} // namespace quarn
