// The time texts the players' windows show. Any thread (pure functions).
#pragma once

#include <QString>
#include <cstdint>

namespace quarn {

// Microseconds as "hh:mm:ss.mmm": whole hours (not wrapped at 24, at least two digits),
// minutes, seconds and milliseconds, each by integer division. Negative times show as 0.
QString microsecondsText(int64_t us);
// Whole seconds as "h:mm:ss" (hours without padding); negative values show as 0.
QString secondsText(int64_t seconds);
// A duration in microseconds rounded to whole seconds, ties to even, as secondsText shows it:
// 2.5 s gives "0:00:02", 3.5 s gives "0:00:04".
QString durationText(int64_t us);

} // namespace quarn
