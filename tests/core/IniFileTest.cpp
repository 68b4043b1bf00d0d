// The settings file rules, on real files.
#include "core/IniFile.h"
#include "core/AppSettings.h"

#include "TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QThread>
#include <gtest/gtest.h>

#include <tuple>

using namespace quarn;

namespace {

// Writes the bytes raw, so each test sets the exact encoding, mark and line endings it needs;
// WriteOnly truncates, so a reused path holds only the new text, and the ASSERT ends only this
// helper, while the failure still marks the test.
void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A file that cannot be opened reads as an empty array, so a missing file and an empty one compare
// the same.
QByteArray readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Every reader falls back to its built-in default for a path that does not exist, and reading
// never creates the file: the last check proves no read wrote it.
TEST(IniFile, MissingFileGivesDefaultsAndIsNotCreated) {
    test::TempDir dir;
    const QString path = dir.file("none.ini");
    const IniFile ini(path);
    EXPECT_EQ(settings::outputDir(ini), settings::defaultFolder());
    EXPECT_EQ(settings::snapOutputDir(ini), settings::defaultFolder());
    EXPECT_EQ(settings::formatCode(ini), 1);
    EXPECT_EQ(settings::formatName(ini, settings::DefaultFormatNameAtShow),
              QStringLiteral("iPod Video MPEG-4"));
    EXPECT_EQ(settings::skinIndex(ini), 0);
    EXPECT_EQ(settings::previewVolume(ini), 0);
    EXPECT_FALSE(settings::mute(ini));
    EXPECT_EQ(settings::priority(ini), 1);
    EXPECT_EQ(settings::jpgCmp(ini), 30);
    EXPECT_TRUE(ini.readBool(settings::Section, settings::SnapBmp, settings::DefaultSnapBmp));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// One settings file and the value the volume reader must return for it.
struct ReadCase {
    const char* file;
    const char* section;
    const char* key;
    int expected; // as read with default 7 (volume: through its reader)
};

// Each case rewrites the same file and reads it through a fresh IniFile, so no value carries over
// from the case before.
TEST(IniFile, IntegerAndNameRules) {
    const ReadCase cases[] = {
        {"[settings]\nvolume=200\n", "settings", "volume", 64},  // out of range
        {"[settings]\nvolume=0x40\n", "settings", "volume", 64}, // hexadecimal
        {"[settings]\nvolume=abc\n", "settings", "volume", 0},   // junk: default
        {"[settings]\nvolume=-1\n", "settings", "volume", 64},
        {"[SETTINGS]\nVOLUME=12\n", "settings", "volume", 12}, // case of names
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        const QString path = dir.file("c.ini");
        writeText(path, c.file);
        EXPECT_EQ(settings::previewVolume(IniFile(path)), c.expected) << c.file;
    }

    // Raw integer parsing with default 7: a 0x or 0X prefix is hexadecimal, outer blanks are
    // dropped, and an empty value, a bare prefix, bad digits, trailing junk, a signed hex value or
    // a number past the int range all give the default.
    const struct {
        const char* value;
        int expected;
    } integers[] = {
        {"0x1F", 31}, {"0X1f", 31}, {"0x", 7},    {"0xZZ", 7},        {"12abc", 7},
        {"", 7},      {" 42 ", 42}, {"-17", -17}, {"99999999999", 7}, {"0x-1", 7},
    };
    // Each value gets a one-key file of its own, written over the last one.
    for (const auto& c : integers) {
        const QString path = dir.file("i.ini");
        writeText(path, QByteArray("[s]\nk=") + c.value + "\n");
        EXPECT_EQ(IniFile(path).readInteger("s", "k", 7), c.expected) << c.value;
    }
}

// Section and key names match whatever their case: the write to "parazoom" replaces the line
// spelled paraZoom and keeps that spelling. A new key goes after the last key of its section,
// ahead of the blank line, and a new section goes at the end after a blank line, with the comment
// and every other line kept.
TEST(IniFile, KeySpellingsAreOneKeyAndKeepTheirSpelling) {
    test::TempDir dir;
    const QString path = dir.file("s.ini");
    writeText(path, "; user comment\n[formatInfo100]\nparaZoom=lbox\nother=1\n\n[next]\na=b\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readString("formatinfo100", "parazoom", "full"), "lbox");
    ini.writeString("FORMATINFO100", "parazoom", "pan");
    ini.writeString("formatInfo100", "newKey", "x");
    ini.writeString("brandNew", "k", "v");
    EXPECT_EQ(readText(path), "; user comment\n[formatInfo100]\nparaZoom=pan\nother=1\nnewKey=x\n\n"
                              "[next]\na=b\n\n[brandNew]\nk=v\n");
}

// The shipped settings file is the reference; it must hold LF only, so that every variant built
// from it differs only in its line endings.
TEST(IniFile, CrLfAndCrAloneEndLinesLikeLf) {
    QFile shipped(QStringLiteral(QUARN_SOURCE_DIR "/data/quarnmkvconverter.ini"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray lf = shipped.readAll();
    ASSERT_FALSE(lf.contains('\r'));
    QList<QByteArray> lines = lf.split('\n');
    // Every third line ended by a CR alone, as an old editor leaves it among LF lines.
    QByteArray mixed;
    QByteArray crlfAndCr;
    for (int i = 0; i < lines.size(); ++i) {
        mixed += lines[i] + (i % 3 == 1 ? "\r" : "\n");
        crlfAndCr += lines[i] + (i % 3 == 1 ? "\r" : "\r\n");
    }
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    QByteArray cr = lf;
    cr.replace('\n', '\r');

    test::TempDir dir;
    writeText(dir.file("lf.ini"), lf);
    const IniFile twin(dir.file("lf.ini"));
    const QStringList sections = twin.readSections();
    // More than ten sections keeps the comparison below from passing on a file that read as nearly
    // empty.
    ASSERT_GT(sections.size(), 10);
    // Each variant must give the same sections, the same keys in the same order and the same
    // values; the "?" default makes a key missing on one side show as a mismatch.
    for (const QByteArray& text : {mixed, crlfAndCr, crlf, cr}) {
        writeText(dir.file("other.ini"), text);
        const IniFile other(dir.file("other.ini"));
        ASSERT_EQ(other.readSections(), sections) << text.left(80).toStdString();
        for (const QString& section : sections) {
            const QStringList keys = twin.readSectionKeys(section);
            ASSERT_EQ(other.readSectionKeys(section), keys) << section.toStdString();
            for (const QString& key : keys) {
                EXPECT_EQ(other.readString(section, key, "?"), twin.readString(section, key, "?"))
                    << section.toStdString() << "/" << key.toStdString();
            }
        }
    }

    // A rewrite of the mixed file keeps every line apart.
    writeText(dir.file("other.ini"), mixed);
    // After a write the file holds no CR at all, which shows that each CR-alone ending was read as
    // a line break and not kept inside a line.
    IniFile other(dir.file("other.ini"));
    other.writeString("settings", "skinIndex", "3");
    EXPECT_FALSE(readText(dir.file("other.ini")).contains('\r'));
    EXPECT_EQ(other.readSections(), sections);
    EXPECT_EQ(other.readString("settings", "skinIndex", ""), "3");
}

// A settings file saved by an editor as UTF-16 (either byte order) or as UTF-8 with a mark is
// read as text in that encoding, and a write keeps the encoding, the mark and every other line.
TEST(IniFile, MarkedEncodingsAreReadAndKeptByAWrite) {
    // CRLF endings here let the expected bytes show that an added key is written with the file's
    // own CRLF ending.
    const QString original = QStringLiteral("[settings]\r\nOutPutDir=/home/zo\u00eb/V\u00eddeos\r\n"
                                            "FormatCode=103\r\n");
    const struct {
        const char* name;
        QStringConverter::Encoding encoding;
        bool bom;
    } cases[] = {
        {"utf-16le", QStringConverter::Utf16LE, true},
        {"utf-16be", QStringConverter::Utf16BE, true},
        {"utf-8 with a mark", QStringConverter::Utf8, true},
        {"utf-8", QStringConverter::Utf8, false},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A QStringEncoder with WriteBom puts the mark only before its first output, so each case,
        // and the expected text below, needs an encoder of its own.
        QStringEncoder encode(c.encoding, c.bom ? QStringConverter::Flag::WriteBom
                                                : QStringConverter::Flag::Default);
        const QString path = dir.file("s.ini");
        writeText(path, encode(original));
        IniFile ini(path);
        EXPECT_EQ(ini.readInteger("settings", "FormatCode", 0), 103);
        EXPECT_EQ(ini.readString("settings", "OutPutDir", ""),
                  QStringLiteral("/home/zo\u00eb/V\u00eddeos"));
        ini.writeString("settings", "skinIndex", "3");
        QStringEncoder expected(c.encoding, c.bom ? QStringConverter::Flag::WriteBom
                                                  : QStringConverter::Flag::Default);
        // The file after the write must be exactly the original, re-encoded the same way and with
        // the same mark, plus the new line at the end of the settings section.
        EXPECT_EQ(readText(path), QByteArray(expected(original + "skinIndex=3\r\n")));
        EXPECT_EQ(IniFile(path).readInteger("settings", "skinIndex", 0), 3);
    }
}

// A UTF-32 file may hold numbers that are no characters: a surrogate, or one beyond U+10FFFF.
// They read as U+FFFD (never as half a character), in names as in values, and a write of
// another key leaves every name and value as it read before.
TEST(IniFile, Utf32NumbersThatAreNoCharactersReadAsReplacementAndSurviveAWrite) {
    // FF FE 00 00 is the UTF-32 little-endian byte order mark; put appends each value as four
    // bytes, lowest byte first.
    QByteArray bytes("\xff\xfe\0\0", 4);
    const auto put = [&bytes](char32_t u) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes += char((u >> shift) & 0xff);
        }
    };
    // Widens each ASCII byte to one 32-bit value.
    const auto putText = [&put](const char* ascii) {
        while (*ascii) {
            put(char32_t(*ascii++));
        }
    };
    // Three bad values: a lone surrogate in a value, one past U+10FFFF in a section name and
    // another in a key name.
    putText("[settings]\nOutputDir=/v");
    put(0xD800);
    putText("x\n[formatInfo");
    put(0x400066);
    putText("]\nparaZoom=lbox\nkey");
    put(0x110000);
    putText("=1\n");
    test::TempDir dir;
    const QString path = dir.file("s.ini");
    writeText(path, bytes);
    IniFile ini(path);
    // The surrogate turns into a single U+FFFD between "/v" and "x", with no character lost next
    // to it.
    EXPECT_EQ(ini.readString("settings", "OutputDir", ""), QStringLiteral("/v\ufffdx"));

    using Entry = std::tuple<QString, QString, QString>;
    // Collects every section, key and value in file order and checks that no name holds a lone
    // UTF-16 surrogate.
    const auto everything = [&ini] {
        QList<Entry> entries;
        for (const QString& section : ini.readSections()) {
            for (const QString& key : ini.readSectionKeys(section)) {
                entries << Entry{section, key, ini.readString(section, key, "?")};
                EXPECT_TRUE(section.isValidUtf16() && key.isValidUtf16());
            }
        }
        return entries;
    };
    const QList<Entry> before = everything();
    // Three entries: OutputDir, paraZoom under the damaged section name, and the key with the
    // damaged name.
    ASSERT_EQ(before.size(), 3);
    EXPECT_TRUE(std::get<0>(before[1]).contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(std::get<1>(before[2]).contains(QChar::ReplacementCharacter));

    ini.writeString("settings", "skinIndex", "3");
    // The new key lands right after OutputDir, at index 1; once it is removed, everything else
    // must match what was read before the write.
    QList<Entry> after = everything();
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after.takeAt(1), Entry("settings", "skinIndex", "3"));
    EXPECT_EQ(after, before);
}

// Writing to a path that does not exist yet creates the file.
TEST(IniFile, TextIsCutAt2047CharactersAndOuterBlanksGo) {
    test::TempDir dir;
    const QString path = dir.file("t.ini");
    IniFile ini(path);
    const QString longText(3000, QLatin1Char('a'));
    ini.writeString("s", "long", longText);
    EXPECT_EQ(ini.readString("s", "long", "").size(), 2047);
    // A character of two UTF-16 units across the limit is left out whole, not cut in two.
    const QString film = QStringLiteral("\U0001F3AC");
    // In "across" the pair would sit at units 2046 and 2047, splitting at the 2047 limit, so it
    // goes whole and 2046 units remain; in "within" it ends at unit 2046, so the result is exactly
    // 2047 units and only "b" is lost.
    ini.writeString("s", "across", QString(2046, QLatin1Char('a')) + film + "b");
    ini.writeString("s", "within", QString(2045, QLatin1Char('a')) + film + "b");
    EXPECT_EQ(ini.readString("s", "across", ""), QString(2046, QLatin1Char('a')));
    EXPECT_EQ(ini.readString("s", "within", ""), QString(2045, QLatin1Char('a')) + film);
    // The file is replaced behind the open IniFile, and the next read must see the new text,
    // trimmed only at its ends.
    writeText(path, "[s]\nlist=  320x240, 640x480  \n");
    EXPECT_EQ(ini.readString("s", "list", ""), "320x240, 640x480");
}

// A write to a read-only file throws IniWriteError naming the path, and the value stored before
// stays readable.
TEST(IniFile, RefusedWriteRaisesAndStoresNothing) {
    test::TempDir dir;
    const QString path = dir.file("ro.ini");
    writeText(path, "[settings]\nskinIndex=2\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    IniFile ini(path);
    try {
        ini.writeInteger("settings", "skinIndex", 5);
        FAIL() << "write to a read-only file succeeded";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Unable to write to " + path);
    }
    EXPECT_EQ(settings::skinIndex(ini), 2);
    // Gives the owner write permission back before the temporary folder goes away.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// The child side of the next test: rewrites one key with two values of different lengths as
// fast as it can until it is killed.
TEST(IniFileChild, WriteForever) {
    // Without the variable the test skips, so a normal run of the suite passes over it.
    const QString path = qEnvironmentVariable("QUARN_INI_CHILD");
    if (path.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of KilledWriterNeverLeavesADamagedFile";
    }
    IniFile ini(path);
    for (int i = 0;; ++i) {
        ini.writeString("settings", "OutPutDir", QString(i % 2 ? 1500 : 300, QLatin1Char('x')));
    }
}

// Writing each value once gives the only two complete files the child can leave; a kill in the
// middle of a write would leave bytes equal to neither.
TEST(IniFile, KilledWriterNeverLeavesADamagedFile) {
    test::TempDir dir;
    const QString path = dir.file("atomic.ini");
    IniFile(path).writeString("settings", "OutPutDir", QString(300, QLatin1Char('x')));
    const QByteArray shortFile = readText(path);
    IniFile(path).writeString("settings", "OutPutDir", QString(1500, QLatin1Char('x')));
    const QByteArray longFile = readText(path);

    for (int round = 0; round < 6; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUARN_INI_CHILD", path);
        child.setProcessEnvironment(env);
        // Starts this same test program again, running only the child test.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=IniFileChild.WriteForever"});
        ASSERT_TRUE(child.waitForStarted());
        // The kill comes at a random moment from 150 to 349 ms after start, so over six rounds it
        // falls at different points within a write.
        QThread::msleep(150 + QRandomGenerator::global()->bounded(200));
        child.kill();
        child.waitForFinished();
        const QByteArray now = readText(path);
        EXPECT_TRUE(now == shortFile || now == longFile) << "damaged after kill: " << now.size();
    }
}

TEST(SettingsFolderRule, CreatesMissingFoldersAndFallsBackOnce) {
    test::TempDir dir;
    // Points HOME at the temporary folder, so a default folder derived from it is made there and
    // not in the real home.
    qputenv("HOME", dir.path().toUtf8());
    const QString path = dir.file("s.ini");
    IniFile ini(path);
    std::vector<QString> warnings;
    auto warn = [&](const QString& t) { warnings.push_back(t); };

    const QString nested = dir.file("a/b/c");
    ini.writeString(settings::Section, settings::OutPutDir, nested);
    // A missing folder, even three levels deep, is created without a warning.
    EXPECT_EQ(settings::ensureFolder(ini, settings::OutPutDir, warn), nested);
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_TRUE(warnings.empty());

    // A folder below a plain file can never be created.
    writeText(dir.file("plain"), "x");
    const QString impossible = dir.file("plain/out");
    ini.writeString(settings::Section, settings::OutPutDir, impossible);
    // The impossible folder gives exactly one warning with this text, and the default folder is
    // returned and created.
    EXPECT_EQ(settings::ensureFolder(ini, settings::OutPutDir, warn), settings::defaultFolder());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Cannot create output directory:" + impossible +
                               ".It will create default directory " + settings::defaultFolder() +
                               "!");
    EXPECT_EQ(settings::outputDir(ini), settings::defaultFolder());
    EXPECT_TRUE(QFileInfo(settings::defaultFolder()).isDir());
    // The setting now reads as the existing default folder, so a second call succeeds without
    // another warning.
    EXPECT_EQ(settings::ensureFolder(ini, settings::OutPutDir, warn), settings::defaultFolder());
    EXPECT_EQ(warnings.size(), 1u);
}

// An empty value would put outputs in the filesystem's root and a relative one wherever the
// program was started: both read as the default folder, as a missing one does.
TEST(SettingsFolderRule, EmptyAndRelativeFoldersReadAsTheDefault) {
    test::TempDir dir;
    qputenv("HOME", dir.path().toUtf8());
    IniFile ini(dir.file("s.ini"));
    std::vector<QString> warnings;
    auto warn = [&](const QString& t) { warnings.push_back(t); };
    // Empty, bare, "./" and "../" values all count as unusable for both folder keys, read both raw
    // and through ensureFolder.
    for (const char* stored : {"", "out", "./out", "../x"}) {
        SCOPED_TRACE(stored);
        for (const QString& key : {settings::OutPutDir, settings::SnapOutPutDir}) {
            ini.writeString(settings::Section, key, QString::fromLatin1(stored));
            EXPECT_EQ(settings::folderSetting(ini, key), settings::defaultFolder());
            EXPECT_EQ(settings::ensureFolder(ini, key, warn), settings::defaultFolder());
        }
        EXPECT_EQ(settings::outputDir(ini), settings::defaultFolder());
        EXPECT_EQ(settings::snapOutputDir(ini), settings::defaultFolder());
    }
    // These values fall back to the default without a warning, unlike a folder that cannot be
    // created.
    EXPECT_TRUE(warnings.empty());
}
