#include "core/PathText.h"

#include <algorithm>

namespace quarn {

QString shortenedPath(const QString& path, int longest, int keep, const QString& tail) {
    if (path.size() <= longest) {
        return path;
    }
    // The extension is looked for after the last folder separator only, of either kind.
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf('\\'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > slash ? path.mid(dot) : QString();
    return path.left(keep) + QStringLiteral("..") + extension + tail;
}

} // namespace quarn
