// What a source path is, told before any media library opens it.
#pragma once

#include <QString>

namespace quarn {

// Why a source path cannot be read as a file: it names a named pipe (FIFO), a device, a
// socket or a folder, which would block a reader or make no sense to convert. Empty when it
// is a regular file or names nothing (opening it then reports what is wrong). Links are
// followed. Any thread; looks at the file system only and opens nothing.
QString sourceFileProblem(const QString& fileName);

} // namespace quarn
