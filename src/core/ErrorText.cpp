/*
 * Finishes error messages for the report: "Disk full" becomes "Disk full.", while "Done!" stays
 * unchanged.
 */
#include "core/ErrorText.h"

namespace quarn {

QString errorReportText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.') {
        return message + QLatin1Char('.');
    }
    return message;
}

} // namespace quarn
