// The catalogue's own rules: category tables and codes, choice list splitting, the label
// tables and catalogue/user profile access on real INI files.
#include "catalogue/Catalogue.h"
#include "catalogue/CategoryIcons.h"
#include "catalogue/CategoryTable.h"
#include "catalogue/LabelTables.h"
#include "catalogue/ProfileRanges.h"
#include "catalogue/ProfileStore.h"
#include "core/IniFile.h"

#include "support/TempDir.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace quarn {
namespace {

// Adds up the profiles of every category in the edition's table.
int profileCount(Edition edition) {
    int n = 0;
    for (const CategoryEntry& c : categoryTable(edition)) {
        n += static_cast<int>(c.profiles.size());
    }
    return n;
}

// These counts pin both tables, so adding or removing a category or a profile breaks this test
// until the numbers are updated.
TEST(CategoryTable, SizesOfBothEditions) {
    EXPECT_EQ(categoryTable(Edition::Video).size(), 28u);
    EXPECT_EQ(profileCount(Edition::Video), 122);
    EXPECT_EQ(categoryTable(Edition::Mkv).size(), 3u);
    EXPECT_EQ(profileCount(Edition::Mkv), 19);
}

// A category's number must equal its position, counting from 0. The codes used below read as the
// category number times 100 plus the profile's position (401 is the second profile of category 4),
// which is why no category may hold more than MaxProfilesPerCategory profiles.
TEST(CategoryTable, NumbersFollowTablePositionAndFitTheCodeScheme) {
    for (Edition edition : {Edition::Video, Edition::Mkv}) {
        int expected = 0;
        for (const CategoryEntry& c : categoryTable(edition)) {
            EXPECT_EQ(c.number, expected++);
            EXPECT_LE(static_cast<int>(c.profiles.size()), MaxProfilesPerCategory);
        }
    }
}

// Name lookup ignores case (see NameLookupIgnoresCaseAndOuterBlanks), so two names that differed
// only in case could not be told apart.
TEST(CategoryTable, NamesAreUniqueIgnoringCase) {
    for (Edition edition : {Edition::Video, Edition::Mkv}) {
        QSet<QString> seen;
        for (int code : allProfileCodes(edition)) {
            const QString lower = profileName(edition, code).toLower();
            EXPECT_FALSE(seen.contains(lower)) << lower.toStdString();
            seen.insert(lower);
        }
    }
}

struct CodeCase {
    Edition edition;
    int code;
    const char* name; // "" when the code names no profile
};

// The cases check that profileName and profileCodeOfName reverse each other. The empty ones lie
// just outside the tables: 2707 is past the last profile of category 27, 2800 is past the last
// Video category, Mkv 2 is past category 0's two profiles, 110 is past 109 and 300 names a fourth
// Mkv category.
TEST(CategoryTable, CodesAndNames) {
    const CodeCase cases[] = {
        {Edition::Video, 0, "iPod Video MPEG-4 (*.mp4)"},
        {Edition::Video, 401, "PSP MPEG-4 Normal Quality (*.mp4)"},
        {Edition::Video, 1009, "iRiver PMP-120/140/IMP-1000/1100 Video (*.avi)"},
        {Edition::Video, 2706, "AC-3 Audio Codec (*.ac3)"},
        {Edition::Video, 2707, ""},
        {Edition::Video, 2800, ""},
        {Edition::Video, -1, ""},
        {Edition::Mkv, 0, "MKV - Matroska Video (*.mkv)"},
        {Edition::Mkv, 100, "MPEG-1 Video (*.mpg)"},
        {Edition::Mkv, 109, "DV - PAL -Digital Video Format (*.dv)"},
        {Edition::Mkv, 206, "AC-3 Audio Codec (*.ac3)"},
        {Edition::Mkv, 1, "WebM Video (*.webm)"},
        {Edition::Mkv, 2, ""},
        {Edition::Mkv, 110, ""},
        {Edition::Mkv, 300, ""},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(profileName(c.edition, c.code), QString::fromUtf8(c.name));
        // Only a non-empty name has a reverse lookup to check.
        if (*c.name) {
            EXPECT_EQ(profileCodeOfName(c.edition, QString::fromUtf8(c.name)), c.code);
        }
    }
}

// The whole name has to match apart from case and outer blanks: a name from the other edition, or
// one without its "(*.mp4)" suffix, gives -1.
TEST(CategoryTable, NameLookupIgnoresCaseAndOuterBlanks) {
    EXPECT_EQ(profileCodeOfName(Edition::Mkv, QStringLiteral("  mkv - matroska video (*.MKV) ")),
              0);
    EXPECT_EQ(profileCodeOfName(Edition::Mkv, QStringLiteral("iPod Video MPEG-4 (*.mp4)")), -1);
    EXPECT_EQ(profileCodeOfName(Edition::Video, QStringLiteral("iPod Video MPEG-4")), -1);
}

// The three Mkv categories must match the last three Video categories (positions 25 to 27) name
// for name and profile for profile, compared as strings.
TEST(CategoryTable, MkvGeneralCategoriesEqualTheVideoEditions) {
    const auto video = categoryTable(Edition::Video);
    const auto mkv = categoryTable(Edition::Mkv);
    for (int i = 0; i < 3; ++i) {
        const CategoryEntry& m = mkv[static_cast<size_t>(i)];
        const CategoryEntry& v = video[static_cast<size_t>(25 + i)];
        EXPECT_STREQ(m.name, v.name);
        ASSERT_EQ(m.profiles.size(), v.profiles.size());
        for (size_t k = 0; k < m.profiles.size(); ++k) {
            EXPECT_STREQ(m.profiles[k], v.profiles[k]);
        }
    }
}

// The section name is "formatInfo" followed by the decimal code, with no padding.
TEST(CategoryTable, SectionNames) {
    EXPECT_EQ(profileSection(0), QStringLiteral("formatInfo0"));
    EXPECT_EQ(profileSection(401), QStringLiteral("formatInfo401"));
    EXPECT_EQ(profileSection(2706), QStringLiteral("formatInfo2706"));
}

struct SplitCase {
    const char* value;
    std::optional<QStringList> entries;
};

// The list is split at every comma with no trimming, so empty entries and leading blanks are kept.
// An empty text gives an empty list rather than one empty entry, and only the exact lowercase
// "null" gives no list at all.
TEST(ChoiceList, SplitsCharacterByCharacter) {
    const SplitCase cases[] = {
        {"320x240,640x480", QStringList{"320x240", "640x480"}},
        {"320x240,640x480,", QStringList{"320x240", "640x480", ""}},
        {",320x240", QStringList{"", "320x240"}},
        {"a,,b", QStringList{"a", "", "b"}},
        {"", QStringList{}},
        {",", QStringList{"", ""}},
        {"320x240, 640x480", QStringList{"320x240", " 640x480"}},
        {"null", std::nullopt},
        {"NULL", QStringList{"NULL"}},
        {"Null", QStringList{"Null"}},
        {"null,", QStringList{"null", ""}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(splitChoiceList(QString::fromUtf8(c.value)), c.entries);
    }
}

// A whole number is an optional minus sign followed by digits. A number may also have a point,
// with digits on either side, but not the point alone. Blanks, exponents, hex and a decimal comma
// are all refused, and a twenty-digit text counts as a number but not as a whole number.
TEST(Numbers, WholeAndDecimal) {
    struct Case {
        const char* text;
        bool whole;
        bool number;
    };
    const Case cases[] = {
        {"1200", true, true},        {"0", true, true},
        {"96.5", false, true},       {".5", false, true},
        {"5.", false, true},         {"", false, false},
        {"as source", false, false}, {" 12", false, false},
        {"12 ", false, false},       {"1e3", false, false},
        {"0x10", false, false},      {"1,5", false, false},
        {"-3", true, true},          {"99999999999999999999", false, true},
        {".", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isWholeNumber(QString::fromUtf8(c.text)), c.whole);
        EXPECT_EQ(isNumber(QString::fromUtf8(c.text)), c.number);
    }
}

TEST(Numbers, FrameSizes) {
    // The one rule for "WxH" that the parameter editor checks and the option builder reads.
    struct Case {
        const char* text;
        QSize parsed; // invalid: refused
        QSize even;
    };
    // An odd side is rounded down to an even one and a zero side is raised to 2. A leading plus
    // sign is accepted. 2147483647 (INT_MAX) fits, while 2147483648 is refused.
    const Case cases[] = {
        {"720x576", {720, 576}, {720, 576}},
        {"641x481", {641, 481}, {640, 480}},
        {"0x0", {0, 0}, {2, 2}},
        {"+320x240", {320, 240}, {320, 240}},
        {"2147483647x2", {2147483647, 2}, {2147483646, 2}},
        {"2147483648x2", {}, {}},
        {"-2x4", {}, {}},
        {"1x2x3", {}, {}},
        {"abcx200", {}, {}},
        {"x576", {}, {}},
        {"720x", {}, {}},
        {"720 x 576", {}, {}},
        {"as source", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QSize> parsed = parseFrameSize(QString::fromUtf8(c.text));
        // A refused text is compared as an invalid QSize, which no accepted case ever produces.
        EXPECT_EQ(parsed.value_or(QSize()), c.parsed);
        if (parsed) {
            EXPECT_EQ(evenFrameSize(*parsed), c.even);
        }
    }
    // What the option builder reads: each side on its own, nothing without an "x" inside.
    const std::optional<FrameSizeParts> parts = splitFrameSize(QStringLiteral("abcx200"));
    ASSERT_TRUE(parts);
    EXPECT_FALSE(parts->width);
    EXPECT_EQ(parts->height, 200);
    EXPECT_FALSE(splitFrameSize(QStringLiteral("x576")));
    EXPECT_FALSE(splitFrameSize(QStringLiteral("720x")));
}

struct LabelCase {
    const char* entry;
    const char* stored; // nullptr: stores nothing
};

// Runs a label-to-stored-value function over the cases, expecting each stored value, or nothing
// where the case gives nullptr.
void expectLabels(std::optional<QString> (*map)(const QString&),
                  std::initializer_list<LabelCase> cases) {
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.entry);
        const auto v = map(QString::fromUtf8(c.entry));
        if (c.stored) {
            ASSERT_TRUE(v.has_value());
            EXPECT_EQ(*v, QString::fromUtf8(c.stored));
        } else {
            EXPECT_FALSE(v.has_value()) << v->toStdString();
        }
    }
}

// Labels match without regard to case ("H264" and "h264"), but punctuation and blanks must be
// exact, and a stored value such as "mpeg4" is not itself a label.
TEST(LabelTables, VideoEncoders) {
    expectLabels(videoEncoderValue, {{"MPEG-4", "mpeg4"},
                                     {"Xvid", "libxvid"},
                                     {"H264", "libx264"},
                                     {"h264", "libx264"},
                                     {"WMV2", "wmv2"},
                                     {"MPEG2VIDEO", "mpeg2video"},
                                     {"DVVideo", "dvvideo"},
                                     {"zlib", "zlib"},
                                     {"3G2", "3g2"},
                                     {"mpeg4", nullptr},
                                     {"H.264", nullptr},
                                     {" h264", nullptr},
                                     {"", nullptr}});
}

// As with video, case is ignored ("pcm_u16", "wma2"), but a stored value such as "pcm_s16le" or
// "ac3" given as a label is refused.
TEST(LabelTables, AudioEncoders) {
    expectLabels(audioEncoderValue, {{"MP3", "libmp3lame"},
                                     {"OGG", "vorbis"},
                                     {"AAC", "libfaac"},
                                     {"AC-3", "ac3"},
                                     {"FLAC", "libflac"},
                                     {"AMR_NB", "libopencore_amrnb"},
                                     {"PCM_S16", "pcm_s16le"},
                                     {"pcm_u16", "pcm_u16le"},
                                     {"WMA1", "wmav1"},
                                     {"wma2", "wmav2"},
                                     {"PCM_MULAW", "pcm_mulaw"},
                                     {"MP2", "mp2"},
                                     {"ADPCM_IMA_WAV", "adpcm_ima_wav"},
                                     {"ac3", nullptr},
                                     {"pcm_s16le", nullptr},
                                     {"", nullptr}});
}

// Channel labels are compared exactly, so a change in case or a leading blank finds nothing.
TEST(LabelTables, ChannelsCompareExactly) {
    expectLabels(channelValue, {{"as source", "as source"},
                                {"mono 1 channel", "1"},
                                {"stereo 2 channels", "2"},
                                {"Mono 1 channel", nullptr},
                                {"As source", nullptr},
                                {" stereo 2 channels", nullptr}});
}

// A percentage p stores p × 256 / 100, so 25% gives 64 and 250% gives 640; only rows of the table
// are accepted, which is why 110% is refused.
TEST(LabelTables, Volumes) {
    expectLabels(volumeValue, {{"25%", "64"},
                               {"50%", "128"},
                               {"75%", "192"},
                               {"100%", "256"},
                               {"125%", "320"},
                               {"150%", "384"},
                               {"175%", "448"},
                               {"200%", "512"},
                               {"250%", "640"},
                               {"300%", "768"},
                               {"350%", "896"},
                               {"400%", "1024"},
                               {"110%", nullptr},
                               {"100", nullptr}, // "10" is no table row
                               {"loud%", nullptr},
                               {"%", nullptr},
                               {"", nullptr}});
}

// Zoom indices 0 to 2 map to "full", "lbox" and "pan"; any other index gives nothing, and the
// reverse lookup is exact, giving -1 for an unknown or differently cased value.
TEST(LabelTables, Zoom) {
    EXPECT_EQ(zoomValue(0), QStringLiteral("full"));
    EXPECT_EQ(zoomValue(1), QStringLiteral("lbox"));
    EXPECT_EQ(zoomValue(2), QStringLiteral("pan"));
    EXPECT_FALSE(zoomValue(-1));
    EXPECT_FALSE(zoomValue(3));
    EXPECT_EQ(zoomIndex(QStringLiteral("lbox")), 1);
    EXPECT_EQ(zoomIndex(QStringLiteral("center")), -1);
    EXPECT_EQ(zoomIndex(QStringLiteral("FULL")), -1);
}

// The members are built in the order they are declared: the temp folder, then the path inside it,
// then a Catalogue on a file not yet written. Tests write the file afterwards, and the catalogue's
// reads then see what was written.
class CatalogueFile : public ::testing::Test {
protected:
    void write(const QByteArray& text) {
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    test::TempDir m_dir;
    QString m_path = m_dir.file(QStringLiteral("format.ini"));
    Catalogue m_catalogue{m_path};
};

// The section matches although it is written in capitals, and so does the lowercase key. Outer
// blanks of a value are dropped, but a blank after a comma stays. "NULL" is a one-entry list. A
// default index reads "0x1" as 1 and "two" as 0. A missing Format gives "null" and a missing
// FileExt gives "mp4".
TEST_F(CatalogueFile, ReadsListsWithTheIniRules) {
    write("[FORMATINFO0]\n"
          "videosize=320x240,640x480,\n"
          "VideoBitRate=,512\n"
          "FrameRate=\n"
          "VideoEncoder=null\n"
          "AudioEncoder=NULL\n"
          "SampleRate=  44100, 48000  \n"
          "iVideoSize=2\n"
          "iSampleRate=0x1\n"
          "iChannel=two\n"
          "[formatInfo2706]\n"
          "Format=ac3\n"
          "FileExt=ac3\n");
    EXPECT_EQ(m_catalogue.choiceList(0, ListKey::VideoSize),
              (QStringList{"320x240", "640x480", ""}));
    EXPECT_EQ(m_catalogue.choiceList(0, ListKey::VideoBitRate), (QStringList{"", "512"}));
    EXPECT_EQ(m_catalogue.choiceList(0, ListKey::FrameRate), QStringList{});
    EXPECT_EQ(m_catalogue.choiceList(0, ListKey::VideoEncoder), std::nullopt);
    EXPECT_EQ(m_catalogue.choiceList(0, ListKey::AudioEncoder), QStringList{"NULL"});
    EXPECT_EQ(m_catalogue.choiceList(0, ListKey::SampleRate), (QStringList{"44100", " 48000"}));
    EXPECT_EQ(m_catalogue.choiceList(0, ListKey::Volume), std::nullopt); // missing key
    EXPECT_EQ(m_catalogue.defaultIndex(0, ListKey::VideoSize), 2);
    EXPECT_EQ(m_catalogue.defaultIndex(0, ListKey::SampleRate), 1);
    EXPECT_EQ(m_catalogue.defaultIndex(0, ListKey::Channel), 0); // not a number
    EXPECT_EQ(m_catalogue.defaultIndex(0, ListKey::Volume), 0);  // missing
    EXPECT_EQ(m_catalogue.format(0), QStringLiteral("null"));
    EXPECT_EQ(m_catalogue.fileExt(0), QStringLiteral("mp4"));
    EXPECT_EQ(m_catalogue.format(2706), QStringLiteral("ac3"));
    EXPECT_EQ(m_catalogue.fileExt(2706), QStringLiteral("ac3"));
}

// Reading from a path with no file returns every default and does not create the file.
TEST_F(CatalogueFile, MissingFileReadsAsDefaultsAndIsNotCreated) {
    for (ListKey key : AllListKeys) {
        EXPECT_EQ(m_catalogue.choiceList(5, key), std::nullopt);
        EXPECT_EQ(m_catalogue.defaultIndex(5, key), 0);
    }
    EXPECT_EQ(m_catalogue.format(5), QStringLiteral("null"));
    EXPECT_EQ(m_catalogue.fileExt(5), QStringLiteral("mp4"));
    EXPECT_FALSE(QFile::exists(m_path));
}

// A write is visible to the next read at once, key names match whatever their case, and the value
// lands in section "formatInfo<code>" under the spelling that was written.
TEST(UserProfiles, WritesAreSeenAtOnceAndKeyNamesIgnoreCase) {
    test::TempDir dir;
    UserProfiles profiles(dir.file(QStringLiteral("settings.ini")));
    EXPECT_EQ(profiles.readText(401, QStringLiteral("parazoom"), QStringLiteral("full")),
              QStringLiteral("full"));
    profiles.writeText(401, QStringLiteral("paraZoom"), QStringLiteral("lbox"));
    profiles.writeInteger(401, QStringLiteral("iVideoSize"), -1);
    EXPECT_EQ(profiles.readText(401, QStringLiteral("parazoom"), {}), QStringLiteral("lbox"));
    EXPECT_EQ(profiles.readInteger(401, QStringLiteral("ivideosize"), 0), -1);
    EXPECT_EQ(IniFile(profiles.path())
                  .readString(QStringLiteral("formatInfo401"), QStringLiteral("paraZoom"), {}),
              QStringLiteral("lbox"));
    // Another profile's section is untouched.
    EXPECT_EQ(profiles.readText(400, QStringLiteral("paraZoom"), QStringLiteral("none")),
              QStringLiteral("none"));
}

// Each icon must be a CategoryIconSize square, and its raw pixel bytes must differ from every
// other category's icon in the same edition.
TEST(CategoryIcons, EveryCategoryHasItsOwnTwentyPixelPicture) {
    for (Edition edition : {Edition::Video, Edition::Mkv}) {
        QSet<QByteArray> seen;
        for (const CategoryEntry& c : categoryTable(edition)) {
            const QImage icon = categoryIcon(edition, c.number);
            ASSERT_EQ(icon.size(), QSize(CategoryIconSize, CategoryIconSize));
            const QByteArray bytes(reinterpret_cast<const char*>(icon.constBits()),
                                   static_cast<qsizetype>(icon.sizeInBytes()));
            EXPECT_FALSE(seen.contains(bytes)) << c.name;
            seen.insert(bytes);
        }
    }
}

// Stored values outside what any encoder takes are refused with the key and the range named;
// values in range, "as source" and what is not a number at all are left to the other rules.
TEST(ProfileRanges, ValuesOutsideTheRangesAreNamedWithTheirRange) {
    // The ranges named in the messages: a frame rate of 1 to 240, with 0 allowed; each side of a
    // size from 2 to 8192; 1 to 8 channels; 8000 to 192000 Hz; an audio bit rate of 0 to 1536; a
    // video bit rate of 8 to 200000, with 0 allowed; a volume of 0 to 2560. Values far beyond 32
    // bits are still reported, and text that is not a number passes here.
    const struct {
        const char* key;
        const char* value;
        const char* problem; // empty: in range
    } cases[] = {
        {"paraFrameRate", "29.97", ""},
        {"paraFrameRate", "240", ""},
        {"paraFrameRate", "1000000",
         "paraFrameRate=1000000 is out of range: the frame rate goes from 1 to 240 fps."},
        {"paraFrameRate", "0.5",
         "paraFrameRate=0.5 is out of range: the frame rate goes from 1 to 240 fps."},
        {"paraFrameRate", "0", ""}, // no option: the encoder's own rate
        {"paraFrameRate", "as source", ""},
        {"paraFrameRate", "fast", ""},
        {"paraVideoSize", "720x576", ""},
        {"paraVideoSize", "16x8192", ""},
        {"paraVideoSize", "99999999999x99999999999",
         "paraVideoSize=99999999999x99999999999 is out of range: width and height go from 2 to "
         "8192."},
        {"paraVideoSize", "640x0",
         "paraVideoSize=640x0 is out of range: width and height go from 2 to 8192."},
        {"paraVideoSize", "as source", ""},
        {"paraVideoSize", "abcx200", ""},
        {"paraChannel", "2", ""},
        {"paraChannel", "64",
         "paraChannel=64 is out of range: the channel count goes from 1 to 8."},
        {"paraSampleRate", "48000", ""},
        {"paraSampleRate", "4000000",
         "paraSampleRate=4000000 is out of range: the sample rate goes from 8000 to 192000 Hz."},
        {"paraAudioBitRate", "64.1", ""},
        {"paraAudioBitRate", "99999999999999999999999",
         "paraAudioBitRate=99999999999999999999999 is out of range: the audio bit rate goes from 0 "
         "to 1536 kbps."},
        {"paraVideoBitRate", "1500", ""},
        {"paraVideoBitRate", "4",
         "paraVideoBitRate=4 is out of range: the video bit rate goes from 8 to 200000 kbps."},
        {"paraVideoBitRate", "-5",
         "paraVideoBitRate=-5 is out of range: the video bit rate goes from 8 to 200000 kbps."},
        {"paraVideoBitRate", "0", ""}, // the encoder's own rate
        {"paraFrameRate", "-99999999999999999999999",
         "paraFrameRate=-99999999999999999999999 is out of range: the frame rate goes from 1 to "
         "240 fps."},
        {"paraVolume", "256", ""},
        {"paraVolume", "0", ""},
        {"paraVolume", "-1",
         "paraVolume=-1 is out of range: the volume goes from 0 to 2560 (256 is 100 %)."},
        {"paraVolume", "-2147483649",
         "paraVolume=-2147483649 is out of range: the volume goes from 0 to 2560 (256 is 100 %)."},
        {"paraVolume", "2147483648",
         "paraVolume=2147483648 is out of range: the volume goes from 0 to 2560 (256 is 100 %)."},
        {"paraVolume", "100000",
         "paraVolume=100000 is out of range: the volume goes from 0 to 2560 (256 is 100 %)."},
        {"paraZoom", "100000", ""}, // no range
    };
    // Each message quotes the key and the value exactly as they were given.
    for (const auto& c : cases) {
        EXPECT_EQ(profileValueProblem(QLatin1String(c.key), QLatin1String(c.value)),
                  QString::fromUtf8(c.problem))
            << c.key << "=" << c.value;
    }
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

// The current profile is a value the store reloads after every write through it: the picker's
// choice and the editor's values reach the next Start without being read back by it.
TEST(ProfileStore, TheCurrentProfileFollowsEveryWrite) {
    test::TempDir dir;
    const QString catalogue = dir.file("format.ini");
    QFile f(catalogue);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "[formatInfo3]\nFormat=matroska\nFileExt=mkv\n[formatInfo7]\nFormat=avi\nFileExt=avi\n");
    f.close();
    IniFile settings(dir.file("settings.ini"));
    settings.writeString("formatInfo3", "paraVideoSize", "640x480");
    settings.writeString("formatInfo3", "parazoom", "pan");
    settings.writeString("settings", "FormatCode", "3");
    // The store is created after the settings are written, so it starts on code 3 with that
    // profile's values.
    ProfileStore store(settings, catalogue);
    int changes = 0;
    // Counts the changed signals; the writeChoice and choose below each emit one, for two in all.
    QObject::connect(&store, &ProfileStore::changed, [&] { ++changes; });

    EXPECT_EQ(store.current().code, 3);
    EXPECT_EQ(store.current().format, "matroska");
    EXPECT_EQ(store.current().extension, "mkv");
    EXPECT_EQ(store.current().value("paraVideoSize", "-"), "640x480");
    EXPECT_EQ(store.current().zoom(), "pan"); // the key matches whatever its spelling
    EXPECT_FALSE(store.current().para.contains("paraVideoBitRate")); // missing: the default

    store.writeChoice(3, "paraVideoBitRate", "800");
    EXPECT_EQ(store.current().value("paraVideoBitRate", "-"), "800");
    store.choose(7, "AVI");
    EXPECT_EQ(store.current().code, 7);
    EXPECT_EQ(store.current().extension, "avi");
    // Profile 7 has no zoom key, so "lbox" is what a profile without one reports.
    EXPECT_EQ(store.current().zoom(), "lbox");
    // choose() also stores the name it was given as FormatName in the settings section.
    EXPECT_EQ(settings.readString("settings", "FormatName", ""), "AVI");
    EXPECT_EQ(changes, 2);
    // Any profile, read now; the current one stays.
    EXPECT_EQ(store.profile(3).value("paraVideoBitRate", "-"), "800");
    EXPECT_EQ(store.current().code, 7);
    // A file written behind the store's back is read again on reload.
    settings.writeString("settings", "FormatCode", "3");
    // A direct write to the settings file goes unnoticed until reload() reads the file again.
    EXPECT_EQ(store.current().code, 7);
    store.reload();
    EXPECT_EQ(store.current().code, 3);
}

TEST(ProfileStore, ARunsOverridesMatchTheKeysWithoutRegardToCase) {
    ConversionProfile p;
    // Only known para keys can be overridden, matched without regard to case; the value is stored
    // unchecked (zoom takes "center"), and an unknown key returns false and adds nothing.
    EXPECT_TRUE(p.override("PARAVIDEOSIZE", "320x240"));
    EXPECT_EQ(p.value("paraVideoSize", "-"), "320x240");
    EXPECT_TRUE(p.override("parazoom", "center"));
    EXPECT_EQ(p.zoom(), "center");
    EXPECT_FALSE(p.override("paraColour", "red"));
    EXPECT_FALSE(p.para.contains("paraColour"));
}

} // namespace
} // namespace quarn
