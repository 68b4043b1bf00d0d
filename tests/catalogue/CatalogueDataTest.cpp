// The shipped catalogue files and initial settings files of both editions, read through the
// same access code the program uses: every profile of the category tables has its sections,
// every list entry is something the editor can store, every default lies inside its list and
// the initial user profiles hold exactly the catalogue's defaults.
#include "catalogue/Catalogue.h"
#include "catalogue/CategoryTable.h"
#include "catalogue/LabelTables.h"
#include "catalogue/ProfileRanges.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace quarn {
namespace {

struct EditionFiles {
    Edition edition;
    const char* catalogue;
    const char* settings;
};

const EditionFiles kEditions[] = {
    {Edition::Mkv, "quarnmkvformat.ini", "quarnmkvconverter.ini"},
    {Edition::Video, "quarnvideoformat.ini", "quarnvideoconverter.ini"},
};

void PrintTo(const EditionFiles& files, std::ostream* os) {
    *os << files.catalogue;
}

QString dataFile(const char* name) {
    // The files as shipped: the build tree's copy of the settings file is the settings of a
    // program run from the build tree, which changes it.
    return QDir(QStringLiteral(QUARN_SOURCE_DIR "/data")).filePath(QString::fromLatin1(name));
}

class ShippedData : public ::testing::TestWithParam<EditionFiles> {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(dataFile(GetParam().catalogue))) << GetParam().catalogue;
        ASSERT_TRUE(QFile::exists(dataFile(GetParam().settings))) << GetParam().settings;
    }
    Edition edition() const { return GetParam().edition; }
    Catalogue catalogue() const { return Catalogue(dataFile(GetParam().catalogue)); }
    IniFile catalogueIni() const { return IniFile(dataFile(GetParam().catalogue)); }
    IniFile settingsIni() const { return IniFile(dataFile(GetParam().settings)); }
};

bool isVideoSizeEntry(const QString& e) {
    static const QRegularExpression re(QStringLiteral("\\A([1-9][0-9]*)x([1-9][0-9]*)\\z"));
    const auto m = re.match(e);
    return e == AsSource ||
           (m.hasMatch() && m.captured(1).toInt() % 2 == 0 && m.captured(2).toInt() % 2 == 0);
}

// What the editor accepts for each list when the entry is committed.
bool entryIsValid(ListKey key, const QString& e) {
    switch (key) {
    case ListKey::VideoSize:
        return isVideoSizeEntry(e);
    case ListKey::VideoBitRate:
    case ListKey::SampleRate:
        return e == AsSource || (isWholeNumber(e) && e.toInt() > 0);
    case ListKey::AudioBitRate:
        return e == AsSource || (isNumber(e) && e.toDouble() > 0);
    case ListKey::FrameRate:
        return e == AsSource || (isNumber(e) && e.toDouble() > 0);
    case ListKey::VideoEncoder:
        return videoEncoderValue(e).has_value();
    case ListKey::AudioEncoder:
        return audioEncoderValue(e).has_value();
    case ListKey::Channel:
        return channelValue(e).has_value();
    case ListKey::Volume:
        return volumeValue(e).has_value();
    }
    return false;
}

TEST_P(ShippedData, EverySectionOfTheCatalogueBelongsToAProfileAndViceVersa) {
    const QStringList sections = catalogueIni().readSections();
    const QList<int> codes = allProfileCodes(edition());
    EXPECT_EQ(sections.size(), codes.size());
    for (int code : codes) {
        EXPECT_TRUE(sections.contains(profileSection(code), Qt::CaseInsensitive))
            << code << " " << profileName(edition(), code).toStdString();
    }
}

TEST_P(ShippedData, EveryListParsesAndEveryEntryCanBeStored) {
    const Catalogue cat = catalogue();
    const IniFile ini = catalogueIni();
    for (int code : allProfileCodes(edition())) {
        SCOPED_TRACE(profileName(edition(), code).toStdString());
        EXPECT_NE(cat.format(code), DefaultFormat);
        EXPECT_TRUE(ini.keyExists(profileSection(code), FileExtKey));
        EXPECT_FALSE(cat.fileExt(code).isEmpty());
        const bool hasVideo = cat.choiceList(code, ListKey::VideoEncoder).has_value();
        for (ListKey key : AllListKeys) {
            SCOPED_TRACE(listKeyName(key).toStdString());
            // Every key is written out, "null" included, so nothing rests on a default.
            ASSERT_TRUE(ini.keyExists(profileSection(code), listKeyName(key)));
            const auto list = cat.choiceList(code, key);
            const bool videoKey = key == ListKey::VideoSize || key == ListKey::VideoBitRate ||
                                  key == ListKey::FrameRate || key == ListKey::VideoEncoder;
            if (videoKey && !hasVideo) {
                EXPECT_FALSE(list.has_value());
                continue;
            }
            ASSERT_TRUE(list.has_value());
            ASSERT_FALSE(list->isEmpty());
            for (const QString& entry : *list) {
                EXPECT_TRUE(entryIsValid(key, entry)) << "entry '" << entry.toStdString() << "'";
                // Every choice the editor offers is one the builder takes.
                EXPECT_EQ(profileValueProblem(paraKeyName(key), entry).toStdString(), "");
            }
            const int index = cat.defaultIndex(code, key);
            EXPECT_GE(index, 0);
            EXPECT_LT(index, list->size());
        }
    }
}

TEST_P(ShippedData, FileExtensionMatchesTheProfileName) {
    const Catalogue cat = catalogue();
    static const QRegularExpression ext(QStringLiteral("\\(\\*\\.([a-z0-9]+)\\)\\s*\\z"));
    for (int code : allProfileCodes(edition())) {
        const QString name = profileName(edition(), code);
        const auto m = ext.match(name);
        ASSERT_TRUE(m.hasMatch()) << name.toStdString();
        EXPECT_EQ(cat.fileExt(code), m.captured(1)) << name.toStdString();
    }
}

TEST_P(ShippedData, InitialSettingsChooseTheFirstProfileAndAnAudiblePreview) {
    const IniFile ini = settingsIni();
    EXPECT_EQ(ini.readString(settings::Section, settings::FormatCode, {}), QStringLiteral("0"));
    EXPECT_EQ(ini.readString(settings::Section, settings::FormatName, {}),
              profileName(edition(), 0));
    // Without the key a new user's first preview would be silent. Read from the source tree:
    // the copy beside the executables is the settings file a run from the build tree changes.
    const IniFile shipped(QDir(QStringLiteral(QUARN_SOURCE_DIR "/data"))
                              .filePath(QString::fromLatin1(GetParam().settings)));
    EXPECT_EQ(settings::previewVolume(shipped), 128);
}

TEST_P(ShippedData, InitialUserProfilesHoldTheCatalogueDefaults) {
    const Catalogue cat = catalogue();
    const IniFile ini = settingsIni();
    const UserProfiles user(settingsIni().path());
    for (int code : allProfileCodes(edition())) {
        SCOPED_TRACE(profileName(edition(), code).toStdString());
        ASSERT_TRUE(ini.sectionExists(profileSection(code)));
        const bool hasVideo = cat.choiceList(code, ListKey::VideoEncoder).has_value();
        for (ListKey key : AllListKeys) {
            SCOPED_TRACE(listKeyName(key).toStdString());
            const auto list = cat.choiceList(code, key);
            if (!list) {
                EXPECT_FALSE(ini.keyExists(profileSection(code), paraKeyName(key)));
                continue;
            }
            const int index = cat.defaultIndex(code, key);
            EXPECT_EQ(user.readInteger(code, indexKeyName(key), -99), index);
            EXPECT_EQ(user.readText(code, paraKeyName(key), QStringLiteral("<missing>")),
                      storedValue(key, list->value(index)).value_or(QString()));
        }
        // A video profile converts with video from the first run on, and keeps the picture's
        // shape: letterboxed into the profile's frame size, not stretched to it.
        if (hasVideo) {
            EXPECT_FALSE(user.readText(code, QStringLiteral("paraVideoEncoder"), {}).isEmpty());
            EXPECT_EQ(user.readText(code, QStringLiteral("parazoom"), {}), ZoomLetterBox);
        } else {
            EXPECT_FALSE(ini.keyExists(profileSection(code), ParaZoomKey));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothEditions, ShippedData, ::testing::ValuesIn(kEditions),
                         [](const auto& info) {
                             return info.param.edition == Edition::Mkv ? std::string("Mkv")
                                                                       : std::string("Video");
                         });

// What the conversion relies on beyond the editor's vocabulary.
struct KeywordCase {
    Edition edition;
    int code;
    const char* format;
};

TEST(ShippedCatalogue, DiscAndDeviceKeywords) {
    const KeywordCase cases[] = {
        {Edition::Video, 2200, "ntsc-dvd"},  {Edition::Video, 2201, "pal-dvd"},
        {Edition::Video, 2300, "ntsc-svcd"}, {Edition::Video, 2301, "pal-svcd"},
        {Edition::Video, 2400, "ntsc-vcd"},  {Edition::Video, 2401, "pal-vcd"},
        {Edition::Video, 0, "ipod"},         {Edition::Video, 400, "psp"},
        {Edition::Video, 500, "ps3"},        {Edition::Video, 1400, "3gp"},
        {Edition::Video, 1402, "3g2"},       {Edition::Video, 1900, "flv"},
        {Edition::Video, 2108, "mpegts"},    {Edition::Mkv, 104, "avi"},
    };
    for (const KeywordCase& c : cases) {
        const char* file =
            c.edition == Edition::Mkv ? "quarnmkvformat.ini" : "quarnvideoformat.ini";
        EXPECT_EQ(Catalogue(dataFile(file)).format(c.code), QString::fromLatin1(c.format))
            << c.code;
    }
}

TEST(ShippedCatalogue, DvProfilesKeepToTheDvStandard) {
    const Catalogue cat(dataFile("quarnmkvformat.ini"));
    struct Dv {
        int code;
        const char* size;
        const char* rate;
    };
    for (const Dv& dv : {Dv{108, "720x480", "29.97"}, Dv{109, "720x576", "25"}}) {
        SCOPED_TRACE(dv.code);
        EXPECT_EQ(cat.choiceList(dv.code, ListKey::VideoSize), QStringList{dv.size});
        EXPECT_EQ(cat.choiceList(dv.code, ListKey::FrameRate), QStringList{dv.rate});
        EXPECT_EQ(cat.choiceList(dv.code, ListKey::VideoEncoder), QStringList{"DVVIDEO"});
        EXPECT_EQ(cat.choiceList(dv.code, ListKey::SampleRate), QStringList{"48000"});
        EXPECT_EQ(cat.choiceList(dv.code, ListKey::AudioEncoder), QStringList{"PCM_S16"});
        EXPECT_EQ(cat.choiceList(dv.code, ListKey::Channel), QStringList{"stereo 2 channels"});
    }
}

} // namespace
} // namespace quarn
