#include "preview/PreviewTexts.h"

#include <cmath>

namespace quarn {

QString microsecondsText(int64_t us) {
    us = std::max<int64_t>(0, us);
    const int64_t ms = us / 1000;
    return QString::asprintf("%.2lld:%.2lld:%.2lld.%.3lld", static_cast<long long>(ms / 3600000),
                             static_cast<long long>(ms / 60000 % 60),
                             static_cast<long long>(ms / 1000 % 60),
                             static_cast<long long>(ms % 1000));
}

QString secondsText(int64_t seconds) {
    seconds = std::max<int64_t>(0, seconds);
    return QString::asprintf("%lld:%.2lld:%.2lld", static_cast<long long>(seconds / 3600),
                             static_cast<long long>(seconds / 60 % 60),
                             static_cast<long long>(seconds % 60));
}

QString durationText(int64_t us) {
    // nearbyint rounds halves to even in the default rounding mode.
    return secondsText(int64_t(std::nearbyint(double(us) / 1e6)));
}

} // namespace quarn
