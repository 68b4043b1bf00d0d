/*
 * Hands addresses to the desktop through a replaceable opener that defaults to
 * QDesktopServices::openUrl. Web addresses go only when they are valid http or https URLs, and
 * folders go as local file URLs. When the opener reports failure, the dialogs service shows the
 * address or folder as text.
 */
#include "ui/widgets/Desktop.h"

#include "ui/widgets/Dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>

namespace quarn {

namespace {

bool openWithDesktop(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

// A function-local static, so the opener is set up on first use and setUrlOpener replaces it in
// place.
UrlOpener& urlOpener() {
    static UrlOpener opener = openWithDesktop;
    return opener;
}

} // namespace

void setUrlOpener(UrlOpener opener) {
    // An empty function puts the desktop service back.
    urlOpener() = opener ? std::move(opener) : UrlOpener(openWithDesktop);
}

void openWebPage(const QString& address) {
    const QUrl url(address);
    // Any other scheme, or an invalid address, returns silently without a message.
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        return;
    }
    if (!urlOpener()(url)) {
        dialogs().information(
            QApplication::activeWindow(),
            QCoreApplication::translate("quarn::Desktop",
                                        "No web browser could be opened. The address is:\n%1")
                .arg(address));
    }
}

void openFolderInFileManager(const QString& folder) {
    if (!urlOpener()(QUrl::fromLocalFile(folder))) {
        dialogs().information(
            QApplication::activeWindow(),
            QCoreApplication::translate("quarn::Desktop",
                                        "No file manager could be opened. The folder is:\n%1")
                .arg(folder));
    }
}

} // namespace quarn
