// The list file by itself: every field of a row comes back, damaged and newer files are
// refused whole and kept aside, the restore rules, and a write that fails (a full disk) leaves
// the previous file.
#include "conversion/ListFile.h"

#include "TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>

using namespace quarn;

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fatal assertion ends only this helper, not the calling test, so a case whose file could not
// be created still runs on and fails at its own checks.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A row with every field away from its default.
ListEntry fullEntry() {
    // The source path carries a non-ASCII letter and double quotes, and the watermark text carries
    // a non-ASCII sign, so escaping and UTF-8 must both survive a round trip.
    ListEntry e;
    TlvFilesRecord& r = e.record;
    r.SelectionIndex = 3;
    r.SourceFile = QStringLiteral("/videos/été 2026/clip \"one\".mkv");
    r.OutputFile = QStringLiteral("/out/clip (new).mp4");
    r.DurationSeconds = 4000;
    // 3,600,000,123 is above 2,147,483,647, so a trim start that passed through a 32-bit integer
    // would come back different.
    r.TrimStart = 3'600'000'123LL;
    r.TrimLength = 12'500'000;
    r.ZoomMode = QStringLiteral("pan");
    // The comma operator chains the four assignments into one statement, one group of crop values
    // per line.
    r.CropTop = 2, r.CropLeft = 4, r.CropBottom = 6, r.CropRight = 8;
    r.PreviewCropTop = 1, r.PreviewCropLeft = 3, r.PreviewCropBottom = 5, r.PreviewCropRight = 7;
    r.WaterText = QStringLiteral("Holiday ☀");
    r.WaterFont = QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold, true);
    // Alpha 200 rather than 255, so a colour written without its alpha would not compare equal.
    r.WaterFontColor = QColor(10, 20, 30, 200);
    r.WaterTextLeft = 11, r.WaterTextTop = 12, r.WaterTextLeftPercent = 13;
    r.WaterTextTopPercent = 14;
    r.WaterImage = QStringLiteral("/pictures/logo.png");
    r.WaterImageLeft = 21, r.WaterImageTop = 22, r.WaterImageLeftPercent = 23;
    r.WaterImageTopPercent = 24;
    r.WaterImageAlpha = 99;
    r.WaterImageMode = 1;
    r.Brightness = 300, r.Contrast = -40, r.Saturation = 100, r.Exposure = -20;
    r.ProcessText = true, r.ProcessImage = true;
    r.audioTracks = QStringLiteral("2,1");
    r.subtitleTracks = QStringLiteral("none");
    r.burnSubtitle = 2;
    e.length = QStringLiteral("4000");
    e.trimmedLength = QStringLiteral("12");
    e.destination = QStringLiteral("clip (new).mp4");
    e.checked = false;
    e.outcome = RowOutcome::Failed;
    e.errorText = QStringLiteral("Cannot open the file");
    return e;
}

// Every field a row keeps, for comparing two rows at once.
auto fieldsOf(const ListEntry& e) {
    // The integer fields are packed into two QLists to keep the tuple short. `converting`, which
    // fullEntry leaves as it is, is compared as well, so the converting row in the round-trip test
    // checks it too.
    const TlvFilesRecord& r = e.record;
    return std::tuple(r.SelectionIndex, r.SourceFile, r.OutputFile, r.DurationSeconds, r.TrimStart,
                      r.TrimLength, r.ZoomMode,
                      QList<int>{r.CropTop, r.CropLeft, r.CropBottom, r.CropRight, r.PreviewCropTop,
                                 r.PreviewCropLeft, r.PreviewCropBottom, r.PreviewCropRight},
                      r.WaterText, r.WaterFont, r.WaterFontColor,
                      QList<int>{r.WaterTextLeft, r.WaterTextTop, r.WaterTextLeftPercent,
                                 r.WaterTextTopPercent, r.WaterImageLeft, r.WaterImageTop,
                                 r.WaterImageLeftPercent, r.WaterImageTopPercent, r.WaterImageAlpha,
                                 r.WaterImageMode, r.Brightness, r.Contrast, r.Saturation,
                                 r.Exposure},
                      r.WaterImage, r.ProcessText, r.ProcessImage, r.audioTracks, r.subtitleTracks,
                      r.burnSubtitle, e.length, e.trimmedLength, e.destination, e.checked,
                      e.outcome, e.errorText, e.converting);
}

} // namespace

TEST(ListFile, EveryFieldOfEveryRowComesBackInOrder) {
    ListEntry plain;
    plain.record.SourceFile = QStringLiteral("/videos/b.avi");
    // Each further row copies `plain` and changes only its source and one state, so each case
    // differs from `plain` in a single field besides the path.
    ListEntry converting = plain;
    converting.record.SourceFile = QStringLiteral("/videos/c.avi");
    converting.converting = true;
    ListEntry lossy = plain;
    lossy.record.SourceFile = QStringLiteral("/videos/d.mp4");
    lossy.outcome = RowOutcome::WithLosses;
    lossy.errorText = QStringLiteral("The file ends after 13.2 s although it declares 15.2 s.");
    const QList<ListEntry> rows{fullEntry(), plain, converting, lossy};

    test::TempDir dir;
    const QString path = dir.file("list.json");
    QString error;
    ASSERT_TRUE(writeListFile(path, rows, &error)) << error.toStdString();
    const ListLoad load = readListFile(path);
    EXPECT_TRUE(load.problem.isEmpty()) << load.problem.toStdString();
    ASSERT_EQ(load.rows.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        // Rows are compared at the same index, so a reader that reorders rows fails here even when
        // it keeps every field.
        EXPECT_TRUE(fieldsOf(load.rows[i]) == fieldsOf(rows[i])) << "row " << i;
    }
    // A row converted with losses reads as finished to a reader that does not know losses.
    EXPECT_TRUE(bytesOf(path).contains("\"losses\": true"));
    // The text "withLosses" must appear nowhere in the file, so the losses flag is the only trace
    // of that outcome.
    EXPECT_FALSE(bytesOf(path).contains("withLosses"));
    // A missing list file is the first start, not a fault: it gives no rows and no problem
    // message.
    EXPECT_TRUE(readListFile(dir.file("none.json")).rows.isEmpty());
    EXPECT_TRUE(readListFile(dir.file("none.json")).problem.isEmpty());
    // As this example shows, the list file sits beside the settings file, with the ".ini" suffix
    // replaced by "-list.json".
    EXPECT_EQ(listFilePath(QStringLiteral("/home/u/.config/quarn/quarnmkvconverter.ini")),
              QStringLiteral("/home/u/.config/quarn/quarnmkvconverter-list.json"));
}

TEST(ListFile, AFileThatCannotBeReadGivesNoRowAndIsKeptAside) {
    // The damaged variants below are built from this text, so they depend on listToJson writing
    // `"checked": false` with exactly this spacing.
    const QByteArray good = listToJson({fullEntry()});
    QByteArray badType = good;
    badType.replace("\"checked\": false", "\"checked\": \"no\"");
    // Guards against the replacement missing; an unchanged copy would be a valid file and would
    // test nothing.
    ASSERT_NE(badType, good);
    QByteArray badState = good;
    // Turns the quoted word "failed" into a word the reader does not know; fullEntry's row has the
    // Failed outcome.
    badState.replace("\"failed\"", "\"exploded\"");
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* says;
    };
    const Case cases[] = {
        {"truncated", good.left(good.size() / 2), "damaged"},
        {"random bytes", QByteArray::fromHex("8f00ff13a7c4e2b59d"), "damaged"},
        {"empty", QByteArray(), "damaged"},
        {"not an object", "[1, 2, 3]", "damaged"},
        {"no version", "{\"rows\": []}", "damaged"},
        {"a newer version", "{\"format\": 2, \"rows\": []}", "newer version"},
        {"a value of the wrong type", badType, "damaged"},
        {"an unknown state", badState, "damaged"},
        {"a row without its source", "{\"format\": 1, \"rows\": [{\"job\": {}}]}", "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so a kept-aside copy from one case cannot match the name
        // check of the next.
        test::TempDir dir;
        const QString path = dir.file("list.json");
        writeBytes(path, c.bytes);
        const ListLoad load = readListFile(path);
        EXPECT_TRUE(load.rows.isEmpty());
        EXPECT_TRUE(load.problem.contains(QLatin1String(c.says))) << load.problem.toStdString();
        // The message names the kept-aside path, so the user can find the old list.
        EXPECT_TRUE(load.problem.contains(load.keptAs));
        // The unreadable file is moved away rather than left in place, so the next start does not
        // meet it again.
        EXPECT_FALSE(QFile::exists(path));
        // The copy kept aside holds the original bytes unchanged, the empty and random cases
        // included.
        EXPECT_EQ(bytesOf(load.keptAs), c.bytes);
        EXPECT_TRUE(load.keptAs.startsWith(path + ".unreadable-")) << load.keptAs.toStdString();
    }
}

// Something other than a list in the list file's place: nothing but a regular file of a
// bounded size is opened, so a pipe cannot block the start and /dev/zero cannot fill the
// memory; each is kept aside as it is (the same kind of entry, the same target or size), and
// the list starts empty with one message.
TEST(ListFile, AnOddEntryInItsPlaceIsKeptAsideUnopened) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
        const char* says;
    };
    const Case cases[] = {
        {"a pipe",
         [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         "not a regular file"},
        {"a link to /dev/zero", [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); },
         "not a regular file"},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p + "/inside")); },
         "a folder"},
        {"a huge file",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // Growing the file by resize writes no data, so the "huge" case costs no disk space
             // or time.
             ASSERT_TRUE(f.resize(MaxListFileBytes * 8)); // sparse: no disk is used
         },
         "larger than 8 MB"},
        {"a link to nowhere",
         [](const QString& p) { ASSERT_TRUE(QFile::link(p + ".gone/list.json", p)); },
         "which does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const QString path = dir.file("list.json");
        c.make(path);
        const QFileInfo before(path);
        // symLinkTarget gives an absolute path, so a link that was only renamed still compares
        // equal. isFile, isDir and size follow the link, which tells a link to a device apart from
        // a link to a regular file.
        const auto facts = [](const QFileInfo& f) {
            return std::make_tuple(f.isSymLink(), f.symLinkTarget(), f.isDir(), f.isFile(),
                                   f.size());
        };
        const auto was = facts(before);
        const ListLoad load = readListFile(path);
        EXPECT_TRUE(load.rows.isEmpty());
        EXPECT_TRUE(load.problem.contains(QLatin1String(c.says))) << load.problem.toStdString();
        // The kept path appears exactly once, so the message names it once and nowhere repeats it.
        EXPECT_EQ(load.problem.count(load.keptAs), 1) << load.problem.toStdString();
        // This is fatal because the checks below inspect the entry under keptAs.
        ASSERT_TRUE(load.keptAs.startsWith(path + ".unreadable-")) << load.keptAs.toStdString();
        // exists() follows links and is false for a dangling one, so isSymLink is needed to prove
        // that "a link to nowhere" was moved too.
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
        EXPECT_TRUE(facts(QFileInfo(load.keptAs)) == was);
        // The next change writes a new list under the usual name.
        QString error;
        // This matters most for the folder case: had the folder stayed under the list's name, no
        // list file could be written there.
        EXPECT_TRUE(writeListFile(path, {}, &error)) << error.toStdString();
    }
}

TEST(ListFile, RestoreMarksTheConvertingRowTheFinishedRowsAndTheMissingFiles) {
    // Builds a row with only a source, an outcome and the converting flag set; everything else
    // keeps its default.
    auto row = [](const char* source, RowOutcome outcome, bool converting) {
        ListEntry e;
        e.record.SourceFile = QLatin1String(source);
        e.outcome = outcome;
        e.converting = converting;
        return e;
    };
    QStringList missing;
    // The existence callback reports every path except "/gone" as present, so only that row can
    // become Missing.
    const QList<ListEntry> rows = restoredRows(
        {row("/a", RowOutcome::Finished, false), row("/b", RowOutcome::None, true),
         row("/c", RowOutcome::None, false), row("/gone", RowOutcome::Finished, false),
         row("/back", RowOutcome::Missing, false), row("/lossy", RowOutcome::WithLosses, false),
         row("/failed", RowOutcome::Failed, false)},
        [](const QString& path) { return path != "/gone"; }, &missing);
    // Restoring drops no row, not even the one whose file is gone.
    ASSERT_EQ(rows.size(), 7);
    // What was converted comes back unchecked, so the next Start goes on with the rest.
    EXPECT_EQ(rows[0].outcome, RowOutcome::Finished);
    EXPECT_FALSE(rows[0].checked);
    EXPECT_EQ(rows[5].outcome, RowOutcome::WithLosses);
    EXPECT_FALSE(rows[5].checked);
    // A failed row stays checked, so the next Start tries it again.
    EXPECT_TRUE(rows[6].checked);
    // The row that was converting when the list was saved is treated as interrupted: checked
    // again, marked NotConverted, and no longer converting.
    EXPECT_TRUE(rows[1].checked);
    EXPECT_EQ(rows[1].outcome, RowOutcome::NotConverted);
    EXPECT_FALSE(rows[1].converting);
    EXPECT_EQ(rows[2].outcome, RowOutcome::None);
    // A finished row whose source has vanished becomes Missing, unchecked, and gets an error text
    // to show.
    EXPECT_EQ(rows[3].outcome, RowOutcome::Missing);
    EXPECT_FALSE(rows[3].checked);
    EXPECT_FALSE(rows[3].errorText.isEmpty());
    EXPECT_EQ(rows[4].outcome, RowOutcome::None); // its file is there again
    // Only rows whose file is absent are reported, once each; "/back", formerly Missing, is not.
    EXPECT_EQ(missing, QStringList{"/gone"});
}

// A full disk, as the process sees it: writes beyond a file size limit fail (EFBIG).
TEST(ListFile, AWriteThatFailsLeavesThePreviousList) {
    test::TempDir dir;
    const QString path = dir.file("list.json");
    // A null error pointer is accepted when the caller does not want the message.
    ASSERT_TRUE(writeListFile(path, {fullEntry()}, nullptr));
    const QByteArray before = bytesOf(path);

    // Each of the 200 rows repeats the full record, so the new list is many times larger than the
    // one-row file plus the 1000 bytes allowed below.
    QList<ListEntry> many;
    for (int i = 0; i < 200; ++i) {
        ListEntry e = fullEntry();
        e.record.SourceFile += QString::number(i);
        many.append(e);
    }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ would end the test process by default; with it ignored, a write past the limit fails
    // with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The limit applies to every file this process writes, so the new list cannot be written in
    // full under any name.
    small.rlim_cur = rlim_t(before.size()) + 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = writeListFile(path, many, &error);
    // The limit and the handler are restored right after the call, before any assertion writes
    // output.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    // The previous list must still be there byte for byte after the failed write.
    EXPECT_EQ(bytesOf(path), before);
    // No partial or temporary file is left beside the list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.json"});
}
