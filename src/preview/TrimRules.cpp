/*
 * Time rules of the trim editor in microseconds. A showing starts from the stored trim, each mark
 * moves one end while keeping the end after the start, and the seek bar selection scales the times
 * to the bar. OK turns the times back into a stored start, length and column text.
 */
#include "preview/TrimRules.h"

#include <QFileInfo>

#include <algorithm>

namespace quarn {

TrimTimes trimTimesAtShow(int64_t trimStart, int64_t trimLength, int64_t duration) {
    TrimTimes t;
    t.duration = duration;
    t.start = trimStart >= 0 ? trimStart : 0;
    // Example: stored start 10 s and length 20 s show an end of 30 s. A length of 0 or less shows
    // the file's end, which is 0 when the length is unknown.
    t.end = trimLength > 0 ? t.start + trimLength : duration;
    return t;
}

TrimTimes trimWithMark(TrimTimes times, TrimMark mark, int64_t position) {
    if (position <= 0) {
        return times;
    }
    if (times.duration > 0) {
        // The position is clamped only when the file's length is known; past an unknown length it
        // is taken as it is.
        position = std::min(position, times.duration);
    }
    if (mark == TrimMark::Start) {
        // After clamping, a start at the file's end is refused, since it would leave nothing to
        // play.
        if (times.duration > 0 && position >= times.duration) {
            return times;
        }
        times.start = position;
        if (times.end <= position) {
            times.end = times.duration; // 0 when unknown: to the end of the file
        }
    } else {
        times.end = position;
        if (times.start >= position) {
            times.start = 0;
        }
    }
    return times;
}

TrimSelection trimSelection(const TrimTimes& times, int range) {
    if (times.duration <= 0) {
        return {};
    }
    // Example: range 1000, duration 60 s and start 15 s give 250. The product is formed in 64 bits
    // so microsecond times do not overflow before the division.
    const auto at = [&](int64_t t) { return int(int64_t(range) * t / times.duration); };
    return {at(times.start), at(times.end)};
}

std::optional<TrimCommit> trimCommit(const TrimTimes& times, bool opened) {
    if (!opened) {
        return std::nullopt;
    }
    const int64_t start = times.start > 0 ? times.start : 0;
    // When the duration is 0 (unknown), end <= duration cannot hold together with end > 0, so no
    // end is ever usable then.
    const bool endUsable = times.end > 0 && times.end > start && times.end <= times.duration;
    TrimCommit c;
    if (!endUsable) {
        // The stretch still begins where the user put the start and runs to the end of the
        // file: the column shows that length, not the whole file's.
        const int64_t rest = times.duration - start;
        // rest is not positive when the start is at or past the file's end or the length is
        // unknown. The commit then keeps start 0, length 0 and no column.
        if (rest > 0) {
            c.trimStart = start;
            c.column = QString::number(rest / 1000000);
        }
        return c;
    }
    const int64_t length = times.end - start;
    c.trimStart = start;
    const bool toTheEnd =
        length < 1000 || times.duration - length < 1000 || length == times.duration;
    c.trimLength = toTheEnd ? 0 : length;
    c.column = QString::number(length / 1000000);
    return c;
}

QString trimSourceCaption(const QString& path) {
    if (path.size() < 51) {
        return path;
    }
    const QString suffix = QFileInfo(path).suffix();
    return path.left(44) + QStringLiteral("..") +
           (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix) + QStringLiteral("  ");
}

} // namespace quarn
