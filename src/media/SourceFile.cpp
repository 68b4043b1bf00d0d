/*
 * Classifies a source path with stat() so that pipes, devices, sockets and folders are turned away
 * with a readable reason before any media library tries to open them.
 */
#include "media/SourceFile.h"

#include <QFile>

#include <sys/stat.h>

namespace quarn {

QString sourceFileProblem(const QString& fileName) {
    struct stat st {};
    // A failed stat also gives an empty result, leaving the open that follows to report the real
    // error.
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &st) != 0 ||
        S_ISREG(st.st_mode)) {
        return {};
    }
    const QString kind = S_ISFIFO(st.st_mode) ? QStringLiteral("a named pipe")
                         : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? QStringLiteral("a device")
                         : S_ISSOCK(st.st_mode)                       ? QStringLiteral("a socket")
                         : S_ISDIR(st.st_mode)                        ? QStringLiteral("a folder")
                                               : QStringLiteral("a special file");
    return QStringLiteral("\"%1\" is %2, not a regular file; only files can be converted")
        .arg(fileName, kind);
}

} // namespace quarn
