#include "conversion/Texts.h"

#include <QFileInfo>

namespace quarn {

QString shortFileCaption(const QString& path, int limit) {
    if (path.size() <= limit) {
        return path;
    }
    const QString suffix = QFileInfo(path).suffix();
    return path.left(44) + QStringLiteral("..") + (suffix.isEmpty() ? QString() : "." + suffix);
}

} // namespace quarn
