#include "ui/widgets/Desktop.h"

#include <QDesktopServices>
#include <QUrl>

namespace quarn {

void openWebPage(const QString& address) {
    const QUrl url(address);
    if (url.isValid() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))) {
        QDesktopServices::openUrl(url);
    }
}

void openFolderInFileManager(const QString& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace quarn
