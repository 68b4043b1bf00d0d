// Small texts the conversion windows show.
#pragma once

#include <QString>

namespace quarn {

// A file name for a label: unchanged up to `limit` characters, else its first 44 characters,
// "..", and its extension with the dot.
QString shortFileCaption(const QString& path, int limit = 50);

} // namespace quarn
