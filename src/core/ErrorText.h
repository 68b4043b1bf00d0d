#pragma once

#include <QString>

namespace quarn {

// The text the error report shows: a full stop is appended to a non-empty message whose last
// character's code is above that of "." (so not after "!", ")" or "." itself).
QString errorReportText(const QString& message);

} // namespace quarn
