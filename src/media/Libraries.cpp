/*
 * Builds the codec library folder's path: "LibAV" inside the program's directory.
 */
#include "media/Libraries.h"

#include <QCoreApplication>
#include <QDir>

namespace quarn {

QString codecLibraryFolder() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("LibAV"));
}

} // namespace quarn
