// What the program asks of the desktop: web pages in the user's browser, folders in the file
// manager. UI thread.
#pragma once

#include <QString>

namespace quarn {

// Opens an address in the user's web browser (no shell, no command line).
void openWebPage(const QString& address);
// Shows a local folder in the user's file manager through the desktop service: the folder
// travels as a file address, never as part of a command line.
void openFolderInFileManager(const QString& folder);

} // namespace quarn
