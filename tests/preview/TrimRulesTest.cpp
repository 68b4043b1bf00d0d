// The trim editor's rules without a window: the times a showing starts from, the seek bar's
// selection and what OK writes into the job and the "Trimmed Length" column.
#include "preview/TrimRules.h"
#include "preview/PreviewTexts.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

constexpr int64_t S = 1000000; // one second in microseconds

// Each case gives times as {start, end, duration} and expects {start, length, column text}, where
// a length of 0 stands for "to the file's end". The column text is whole seconds, cut down rather
// than rounded: 5.4 s shows "5" and 11.999 s shows "11".
TEST(TrimRules, CommitTable) {
    struct Case {
        const char* what;
        TrimTimes times;
        bool opened;
        // std::nullopt means trimCommit leaves the job as it was.
        std::optional<TrimCommit> expected;
    };
    // A default-constructed optional with no value; as the column text it stands for "no new
    // text".
    const std::optional<QString> keep; // the column keeps its text
    const Case cases[] = {
        {"untrimmed: the whole file", {0, 12 * S, 12 * S}, true, TrimCommit{0, 0, "12"}},
        {"start and end inside",
         {2 * S, 7 * S + 400000, 12 * S},
         true,
         TrimCommit{2 * S, 5 * S + 400000, "5"}},
        {"end within 1 ms of the file's end",
         {0, 12 * S - 999, 12 * S},
         true,
         TrimCommit{0, 0, "11"}},
        {"end 1 ms before the file's end is kept",
         {0, 12 * S - 1000, 12 * S},
         true,
         TrimCommit{0, 12 * S - 1000, "11"}},
        {"stretch shorter than 1 ms",
         {5 * S, 5 * S + 999, 12 * S},
         true,
         TrimCommit{5 * S, 0, "0"}},
        // The column shows the rest of the file from the start, not the whole file.
        {"end before the start", {8 * S, 3 * S, 12 * S}, true, TrimCommit{8 * S, 0, "4"}},
        {"start set, no end", {3 * S, 0, 12 * S}, true, TrimCommit{3 * S, 0, "9"}},
        {"end past the file's end", {3 * S, 13 * S, 12 * S}, true, TrimCommit{3 * S, 0, "9"}},
        {"negative start counts from 0", {-5, 4 * S, 12 * S}, true, TrimCommit{0, 4 * S, "4"}},
        {"reset: 0 to the duration", {0, 12 * S, 12 * S}, true, TrimCommit{0, 0, "12"}},
        {"start at the file's end", {12 * S, 0, 12 * S}, true, TrimCommit{0, 0, keep}},
        {"no duration", {0, 0, 0}, true, TrimCommit{0, 0, keep}},
        {"no duration, marks taken", {1 * S, 2 * S, 0}, true, TrimCommit{0, 0, keep}},
        // A showing whose file did not open leaves the job alone.
        {"file not opened", {2 * S, 7 * S, 12 * S}, false, std::nullopt},
    };
    // The case's description goes into the failure message, so a broken row can be found in the
    // table.
    for (const Case& c : cases) {
        EXPECT_EQ(trimCommit(c.times, c.opened), c.expected) << c.what;
    }
}

// trimTimesAtShow turns the job's stored start and length into the editor's start and end. A
// length of 0 puts the end at the duration, and a negative start counts as 0.
TEST(TrimRules, TimesAndTextsAtShow) {
    struct Case {
        int64_t trimStart, trimLength, duration;
        const char *start, *end, *length;
    };
    // The last row is 3723 s + 4 ms, which is 1 h 2 min 3.004 s. A 1000 µs length puts the end 1
    // ms later.
    const Case cases[] = {
        {0, 0, 12 * S + 40000, "00:00:00.000", "00:00:12.040", "00:00:12.040"},
        {10 * S, 5 * S, 20 * S, "00:00:10.000", "00:00:15.000", "00:00:05.000"},
        {-3, 0, 20 * S, "00:00:00.000", "00:00:20.000", "00:00:20.000"},
        {3723 * S + 4000, 1000, 7200 * S, "01:02:03.004", "01:02:03.005", "00:00:00.001"},
    };
    for (const Case& c : cases) {
        const TrimTimes t = trimTimesAtShow(c.trimStart, c.trimLength, c.duration);
        EXPECT_EQ(t.duration, c.duration);
        EXPECT_EQ(microsecondsText(t.start), c.start);
        EXPECT_EQ(microsecondsText(t.end), c.end);
        // The length text is taken from end minus start, so it also checks that end and start
        // agree with each other.
        EXPECT_EQ(microsecondsText(t.end - t.start), c.length);
    }
}

// The end always lies after the start, whichever mark is set last and wherever the player is.
TEST(TrimRules, MarksKeepTheirOrder) {
    struct Case {
        const char* what;
        TrimTimes before;
        TrimMark mark;
        int64_t position;
        TrimTimes after;
    };
    // The whole 20 s file is selected, used as the state before most mark cases.
    const TrimTimes whole{0, 20 * S, 20 * S};
    const Case cases[] = {
        {"start inside", whole, TrimMark::Start, 7 * S, {7 * S, 20 * S, 20 * S}},
        {"end after the start",
         {7 * S, 20 * S, 20 * S},
         TrimMark::End,
         9 * S,
         {7 * S, 9 * S, 20 * S}},
        {"end before the start moves the start to 0",
         {7 * S, 20 * S, 20 * S},
         TrimMark::End,
         23000,
         {0, 23000, 20 * S}},
        {"end on the start", {7 * S, 9 * S, 20 * S}, TrimMark::End, 7 * S, {0, 7 * S, 20 * S}},
        {"start after the end moves the end to the file's end",
         {2 * S, 5 * S, 20 * S},
         TrimMark::Start,
         8 * S,
         {8 * S, 20 * S, 20 * S}},
        {"start at the file's end is refused", whole, TrimMark::Start, 20 * S, whole},
        {"start at 0 is refused",
         {3 * S, 9 * S, 20 * S},
         TrimMark::Start,
         0,
         {3 * S, 9 * S, 20 * S}},
        {"end at 0 is refused", {3 * S, 9 * S, 20 * S}, TrimMark::End, 0, {3 * S, 9 * S, 20 * S}},
        {"end past the file's end is the file's end",
         {3 * S, 9 * S, 20 * S},
         TrimMark::End,
         25 * S,
         {3 * S, 20 * S, 20 * S}},
        {"unknown length: a start past the end runs to the end of the file",
         {0, 4 * S, 0},
         TrimMark::Start,
         6 * S,
         {6 * S, 0, 0}},
    };
    // trimWithMark takes the marks as they stand, the mark being set, and the player's position.
    // It returns the new times, moving or refusing marks so their order holds.
    for (const Case& c : cases) {
        const TrimTimes t = trimWithMark(c.before, c.mark, c.position);
        EXPECT_EQ(t.start, c.after.start) << c.what;
        EXPECT_EQ(t.end, c.after.end) << c.what;
        EXPECT_EQ(t.duration, c.after.duration) << c.what;
        // The end is only checked against the start when the length is known and an end is set.
        // The unknown-length row ends with end 0, "to the file's end", which is not greater than
        // its start.
        if (t.duration > 0 && t.end > 0) {
            EXPECT_GT(t.end, t.start) << c.what;
        }
    }
}

// trimSelection maps times onto a bar of the given width, here 372 units.
TEST(TrimRules, SelectionOnTheBar) {
    EXPECT_EQ(trimSelection({0, 12 * S, 12 * S}, 372).start, 0);
    EXPECT_EQ(trimSelection({0, 12 * S, 12 * S}, 372).end, 372);
    // 3 s of 12 s is a quarter: 372 / 4 = 93, and 6 s gives 186.
    const TrimSelection middle = trimSelection({3 * S, 6 * S, 12 * S}, 372);
    EXPECT_EQ(middle.start, 93);
    EXPECT_EQ(middle.end, 186);
    // The positions are cut down, not rounded. 1 µs gives 0, and 12 s − 1 µs gives 371.99…, which
    // becomes 371 rather than 372.
    const TrimSelection truncated = trimSelection({1, 12 * S - 1, 12 * S}, 372);
    EXPECT_EQ(truncated.start, 0);
    EXPECT_EQ(truncated.end, 371);
    // A file of unknown length: no selection, no division by zero.
    const TrimSelection none = trimSelection({2 * S, 3 * S, 0}, 372);
    EXPECT_EQ(none.start, 0);
    EXPECT_EQ(none.end, 0);
}

TEST(TrimRules, SourceCaption) {
    // 46 + ".mkv" makes 50 characters, which is shown as it is.
    const QString fifty = QString(46, QLatin1Char('a')) + ".mkv";
    EXPECT_EQ(trimSourceCaption(fifty), fifty);
    // A 72-character path is cut to its first 44 characters, followed by "...", the suffix and two
    // spaces.
    const QString longer = "/videos/" + QString(60, QLatin1Char('b')) + ".mkv";
    EXPECT_EQ(trimSourceCaption(longer), longer.left(44) + "...mkv  ");
    // With no suffix, the same 44 characters are followed by ".." and two spaces.
    EXPECT_EQ(trimSourceCaption("/videos/" + QString(60, QLatin1Char('c'))),
              "/videos/" + QString(36, QLatin1Char('c')) + "..  ");
}

} // namespace
} // namespace quarn
