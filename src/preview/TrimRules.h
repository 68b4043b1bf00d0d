// What the trim editor computes without widgets: the times it shows for a row's stored trim,
// where the seek bar's selection marks go, and what OK writes into the job. Any thread (pure
// functions); the editor (WinTrim) only reads its player and controls and calls these.
//
// Times are microseconds from the start of the file.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace quarn {

// The editor's chosen stretch and the length of the open file.
struct TrimTimes {
    int64_t start = 0;
    int64_t end = 0;
    int64_t duration = 0; // as the player reported it when the file opened; 0 = unknown
};

// The times a showing starts from: the stored start (a negative one as 0) and the stored end
// (start + length), or the file's end when the stored length is 0 (to the end).
TrimTimes trimTimesAtShow(int64_t trimStart, int64_t trimLength, int64_t duration);

// A mark set where the player stands. The end always lies after the start: a start at or
// after the end moves the end to the file's end, an end at or before the start moves the
// start to the file's beginning. A start at or past the file's end (or at 0, or before it)
// and an end at 0 or before are refused: the times stay as they were.
enum class TrimMark { Start, End };
TrimTimes trimWithMark(TrimTimes times, TrimMark mark, int64_t position);

// The seek bar's selection for the chosen times on a bar of `range` steps (64-bit arithmetic,
// truncating). A file of unknown length has no selection (0, 0).
struct TrimSelection {
    int start = 0;
    int end = 0;
};
TrimSelection trimSelection(const TrimTimes& times, int range);

// What OK writes: the job's TrimStart and TrimLength (0 = to the end of the file), and the
// "Trimmed Length" column in whole seconds, or no column text (the column keeps its text).
struct TrimCommit {
    int64_t trimStart = 0;
    int64_t trimLength = 0;
    std::optional<QString> column;

    bool operator==(const TrimCommit&) const = default;
};

// OK's rules. `opened` is false when the file could not be opened in this showing: then the
// editor's times mean nothing for this row and OK leaves the job as it was (nullopt).
// - The start counts from 0 (a negative one is 0).
// - An end that is usable (set, after the start, not past the file's end) gives the stretch
//   start..end; its stored length is 0 (to the end) when it is shorter than 1 ms, within 1 ms
//   of the file's whole length, or the whole file.
// - Without a usable end the stretch runs from the start to the end of the file: length 0
//   (to the end), and the column shows the rest of the file from the start.
// - An empty stretch (nothing left after the start, or a file of unknown length without a
//   usable end) clears the trim and leaves the column alone.
std::optional<TrimCommit> trimCommit(const TrimTimes& times, bool opened);

// lblSourceName: the path when shorter than 51 characters, else its first 44 characters, "..",
// its extension with the dot, and two blanks.
QString trimSourceCaption(const QString& path);

} // namespace quarn
