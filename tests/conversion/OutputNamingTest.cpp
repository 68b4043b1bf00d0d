// Output naming on real folders: free names, the folder rule, names given earlier in a batch,
// and the temporary name a task writes under.
#include "conversion/OutputNaming.h"
#include "conversion/Texts.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"

#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace quarn;

namespace {

// The fatal assertion returns only from this helper; callers continue even when the file could not
// be created.
void write(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

void touch(const QString& path) {
    write(path, "x");
}

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(OutputNaming, FirstFreeName) {
    test::TempDir dir;
    // outputFileName reads the output folder from this settings file, so each test points it at
    // its own temporary folder.
    IniFile ini(dir.file("s.ini"));
    const QString out = dir.file("out");
    ini.writeString(settings::Section, settings::OutPutDir, out);
    QDir().mkpath(out);
    touch(out + "/clip_(new).mp4");
    touch(out + "/clip_(new_1).mp4");
    // "_(new)" and "_(new_1)" are taken, so the numbering goes on to "_(new_2)".
    EXPECT_EQ(outputFileName(ini, "/v/clip.avi", ".mp4", nullptr, {}), out + "/clip_(new_2).mp4");
    // Only the last extension is replaced: "other.tar.avi" becomes "other.tar_(new).mp4".
    EXPECT_EQ(outputFileName(ini, "/v/other.tar.avi", ".mp4", nullptr, {}),
              out + "/other.tar_(new).mp4");
}

TEST(OutputNaming, NamesGivenInTheSameBatchAreTaken) {
    test::TempDir dir;
    IniFile ini(dir.file("s.ini"));
    ini.writeString(settings::Section, settings::OutPutDir, dir.path());
    QSet<QString> taken;
    // Neither name exists on disk; `taken` alone makes the second call skip "clip_(new).mp4". The
    // two sources lie in different folders but share one output folder.
    const QString first = outputFileName(ini, "/a/clip.avi", ".mp4", &taken, {});
    const QString second = outputFileName(ini, "/b/clip.avi", ".mp4", &taken, {});
    EXPECT_EQ(first, dir.file("clip_(new).mp4"));
    EXPECT_EQ(second, dir.file("clip_(new_1).mp4"));
}

TEST(OutputNaming, MissingFolderIsCreatedAndAnImpossibleOneWarnsOnce) {
    test::TempDir dir;
    // On Unix, QDir::homePath reads HOME, so paths built from the home folder resolve inside the
    // temporary folder from here on; the variable is not restored afterwards.
    qputenv("HOME", dir.path().toUtf8());
    IniFile ini(dir.file("s.ini"));
    ini.writeString(settings::Section, settings::OutPutDir, dir.file("new/deeper"));
    // Both missing levels, "new" and "deeper", are created before the name is given.
    EXPECT_EQ(outputFileName(ini, "/v/a.avi", ".mp4", nullptr, {}),
              dir.file("new/deeper/a_(new).mp4"));
    EXPECT_TRUE(QDir(dir.file("new/deeper")).exists());

    // A plain file called "blocker" makes "blocker/out" impossible to create as a folder.
    touch(dir.file("blocker"));
    ini.writeString(settings::Section, settings::OutPutDir, dir.file("blocker/out"));
    QStringList warnings;
    auto warn = [&](const QString& t) { warnings << t; };
    // After the warning this file and the next go to the default folder.
    EXPECT_EQ(outputFileName(ini, "/v/a.avi", ".mp4", nullptr, warn),
              QDir(settings::defaultFolder()).filePath("a_(new).mp4"));
    EXPECT_EQ(outputFileName(ini, "/v/b.avi", ".mp4", nullptr, warn),
              QDir(settings::defaultFolder()).filePath("b_(new).mp4"));
    // Two files met the impossible folder, but the user is warned only once.
    ASSERT_EQ(warnings.size(), 1);
    // The text is matched as the program writes it, with no space after the colon or after the
    // period.
    EXPECT_TRUE(warnings[0].startsWith("Cannot create output directory:" + dir.file("blocker/out") +
                                       ".It will create default directory "));
}

TEST(OutputNaming, TemporaryFileIsCommittedWithoutOverwriting) {
    test::TempDir dir;
    const QString final = dir.file("clip_(new).mp4");
    // The temporary name lies in the final file's folder and keeps its extension, yet differs from
    // the final name.
    const QString temp = temporaryOutputName(final);
    EXPECT_TRUE(temp.endsWith(".mp4"));
    EXPECT_NE(temp, final);
    EXPECT_EQ(QFileInfo(temp).dir(), QFileInfo(final).dir());
    touch(temp);
    // With the final name free, the commit moves the temporary file there and returns that name.
    EXPECT_EQ(commitOutputFile(temp, final), final);
    EXPECT_FALSE(QFile::exists(temp));

    // Somebody wrote the final name meanwhile: the next free name, the other file untouched.
    const QString temp2 = temporaryOutputName(final);
    touch(temp2);
    // The commit falls back to the "_(new_N)" numbering that outputFileName uses.
    EXPECT_EQ(commitOutputFile(temp2, final), dir.file("clip_(new_1).mp4"));
    EXPECT_TRUE(QFile::exists(final));
}

TEST(OutputNaming, TemporaryOutputCommitsByItsRuleOrLeavesNothing) {
    test::TempDir dir;
    const QString final = dir.file("clip.mkv");
    // Temporary names begin with a dot, so listing hidden files shows any leftover.
    auto hidden = [&] { return QDir(dir.path()).entryList({".*"}, QDir::Files | QDir::Hidden); };
    {
        TemporaryOutput file(final, {});
        ASSERT_TRUE(file.isOpen()) << file.error().toStdString();
        // The temporary name is a dot, the base name, ".part", then the extension.
        EXPECT_EQ(file.temporaryName(), dir.file(".clip.part.mkv"));
        // userText puts the final name in place of the temporary one, so messages show the user
        // the file they asked for.
        EXPECT_EQ(file.userText("Error writing '" + file.temporaryName() + "'"),
                  "Error writing '" + final + "'");
    } // no commit: removed
    EXPECT_TRUE(hidden().isEmpty());

    // From here on the final name is occupied, so each Replace rule meets a clash.
    touch(final);
    const struct {
        TemporaryOutput::Replace how;
        QString result; // empty: the commit fails
    } cases[] = {
        {TemporaryOutput::Replace::Never, {}},
        {TemporaryOutput::Replace::FreeName, dir.file("clip_(new).mkv")},
        {TemporaryOutput::Replace::Overwrite, final},
    };
    // Never fails and keeps the existing file; FreeName writes "clip_(new).mkv"; Overwrite
    // replaces "clip.mkv", which is why it ends up holding "converted".
    for (const auto& c : cases) {
        TemporaryOutput file(final, {});
        write(file.temporaryName(), "converted");
        EXPECT_EQ(file.commit(c.how), c.result) << int(c.how);
        EXPECT_EQ(file.error().isEmpty(), !c.result.isEmpty()) << file.error().toStdString();
        // A file that appeared under the final name is no fault of the disk or the folder.
        EXPECT_EQ(file.errorKind(), c.result.isEmpty() ? TErrorKind::Other : TErrorKind::None);
        // Whether the commit succeeds or fails, the temporary file is removed in every case.
        EXPECT_TRUE(hidden().isEmpty()) << int(c.how);
    }
    EXPECT_EQ(read(final), "converted");

    // The folder went away while the file was written: the commit fails and says why.
    const QString gone = dir.file("gone/clip.mkv");
    QDir().mkpath(dir.file("gone"));
    TemporaryOutput file(gone, {});
    ASSERT_TRUE(file.isOpen());
    // The folder is removed after the temporary file was opened in it, so only the rename at
    // commit can fail.
    QDir(dir.file("gone")).removeRecursively();
    EXPECT_TRUE(file.commit(TemporaryOutput::Replace::Overwrite).isEmpty());
    EXPECT_TRUE(file.error().contains(gone)) << file.error().toStdString();
    EXPECT_EQ(file.errorKind(), TErrorKind::NotWritable); // ENOENT from the rename

    TemporaryOutput nowhere(dir.file("missing/clip.mkv"), {});
    // Opening does not create a missing folder; that happens only in outputFileName.
    EXPECT_FALSE(nowhere.isOpen());
    EXPECT_TRUE(nowhere.error().contains("No such file or directory"));
    EXPECT_EQ(nowhere.errorKind(), TErrorKind::NotWritable);
    // A "folder" that is a file: ENOTDIR, which no permission (not even root's) gets past.
    touch(dir.file("plain"));
    TemporaryOutput underAFile(dir.file("plain/clip.mkv"), {});
    EXPECT_FALSE(underAFile.isOpen());
    EXPECT_EQ(underAFile.errorKind(), TErrorKind::NotWritable) << underAFile.error().toStdString();
}

TEST(OutputNaming, LeftoversAreRemovedUnlessARunHoldsThemOrTheyAreTheSource) {
    test::TempDir dir;
    const QString final = dir.file("clip.mkv");
    // Two leftovers of this output match the pattern; ".part.mp4" has another extension and
    // ".partial" is not ".part" plus an optional number, so both are kept.
    touch(dir.file(".clip.part.mkv"));  // killed runs
    touch(dir.file(".clip.part7.mkv")); //
    touch(dir.file(".clip.part.mp4"));  // another output's
    touch(dir.file(".clip.partial.mkv"));
    touch(dir.file(".source.part.mkv"));
    // While `running` is open, its ".source.part.mkv" is held and must survive a cleanup of
    // "source.mkv".
    TemporaryOutput running(dir.file("source.mkv"), {});
    ASSERT_TRUE(running.isOpen());
    EXPECT_EQ(running.temporaryName(), dir.file(".source.part.mkv"));
    // A running conversion's file is held; a source that looks like a leftover is kept.
    touch(dir.file(".source.part1.mkv"));
    // For "source.mkv", one candidate is held by the run and the other is the source being
    // converted, so nothing is removed.
    EXPECT_EQ(removeLeftoverOutputs(dir.file("source.mkv"), dir.file(".source.part1.mkv")), 0);
    // Only ".clip.part.mkv" and ".clip.part7.mkv" match "clip.mkv" and are free to go.
    EXPECT_EQ(removeLeftoverOutputs(final), 2);
    EXPECT_EQ(QDir(dir.path()).entryList({".*"}, QDir::Files | QDir::Hidden),
              QStringList({".clip.part.mp4", ".clip.partial.mkv", ".source.part.mkv",
                           ".source.part1.mkv"}));
}

TEST(Texts, ShortFileCaption) {
    // 46 + 4 = 50 characters is shown whole. At 51 characters (47 + 4), the name is cut to 44
    // letters, "..." and "avi": 50 characters, with the extension's dot absorbed into the
    // ellipsis.
    const QString fifty = QString(46, 'a') + ".avi";
    EXPECT_EQ(shortFileCaption(fifty), fifty);
    const QString fiftyOne = QString(47, 'b') + ".avi";
    EXPECT_EQ(shortFileCaption(fiftyOne), QString(44, 'b') + "...avi");
}
