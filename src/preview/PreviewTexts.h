// The time texts the players' windows show, and the texts of the media information dialog. Any
// thread (pure functions).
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

// The media information dialog's texts.
// "File Name:": the path itself when shorter than 46 characters; otherwise its first 40
// characters, "..", its extension (with the dot, empty when it has none) and two blanks.
QString fileInfoShortName(const QString& path);

// "Duration:": seconds and milliseconds, "83.456 Second". Unknown (negative) gives 0.000.
QString fileInfoDurationText(int64_t micros);

// The audio codec name in the probe's stream description: what follows the first "Audio: " up
// to the next comma or the end of that line; empty when there is no audio part.
QString fileInfoAudioFormat(const QString& streamsText);

} // namespace quarn
