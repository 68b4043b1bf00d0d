// What the program asks of the desktop: web pages in the user's browser, folders in the file
// manager. When the desktop has neither (no browser, no file manager, no desktop at all), a
// message shows the address or the folder as text the user can select and copy. UI thread.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace quarn {

// Opens an "http" or "https" address in the user's web browser (no shell, no command line);
// other addresses are not opened.
void openWebPage(const QString& address);
// Shows a local folder in the user's file manager through the desktop service: the folder
// travels as a file address, never as part of a command line.
void openFolderInFileManager(const QString& folder);

// What hands an address to the desktop; false when nothing could take it. The desktop service
// (QDesktopServices) unless a test sets another; an empty one restores the service.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);

} // namespace quarn
