// Long paths shortened for captions and labels. Any thread (pure functions).
#pragma once

#include <QString>

namespace quarn {

// The path itself when it has at most `longest` characters; otherwise its first `keep`
// characters, "..", the file's extension with its dot (nothing when the file name has none) and
// `tail`. "/videos/holiday.mkv" with longest 10, keep 4: "/vid...mkv".
QString shortenedPath(const QString& path, int longest, int keep, const QString& tail = {});

} // namespace quarn
