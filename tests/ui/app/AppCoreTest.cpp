// The error report's text rule, version text, application context and splash picture choice.
#include "core/ErrorText.h"
#include "core/GlobalObject.h"
#include "ui/app/WinCover.h"
#include "ui/widgets/Skins.h"

#include "TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace quarn;

// The cases fit one rule: a full stop is added only when the last character sorts above '.', so
// letters, digits and '/' get one while '!', ')', '-' and '.' itself do not; an empty text stays
// empty instead of becoming a lone full stop.
TEST(ErrorReportText, FullStopRule) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Unable to write to /x/y.ini", "Unable to write to /x/y.ini."},
        {"Error 42", "Error 42."},
        {"Stop!", "Stop!"},
        {"(code 3)", "(code 3)"},
        {"Done.", "Done."},
        {"a/", "a/."}, // '/' sorts above '.'
        {"a-", "a-"},  // '-' sorts below '.'
        {"", ""},
    };
    for (const auto& c : cases) {
        // Streaming c.in names the failing input, since the loop gives every case the same line.
        EXPECT_EQ(errorReportText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
}

// The first part is followed by a point and the other three parts are run together with no
// separator and zeros kept, padded by one space each side: 10, 0, 12, 1 gives " 10." then "0",
// "12", "1", so " 10.0121 ".
TEST(VersionText, FourPartVersion) {
    EXPECT_EQ(versionText(1, 2, 3, 4), " 1.234 ");
    EXPECT_EQ(versionText(3, 3, 0, 0), " 3.300 ");
    EXPECT_EQ(versionText(10, 0, 12, 1), " 10.0121 ");
}

// Each edition fixes its product name and its settings and catalogue file names inside the folder
// it is given; the two home pages must differ.
TEST(GlobalObject, EditionRowsAndSetterRules) {
    test::TempDir dir;
    TGlobalObject mkv(Edition::Mkv, dir.path());
    EXPECT_EQ(mkv.ProductName(), "Quarn MKV Converter");
    EXPECT_EQ(mkv.SettingsFile(), dir.file("quarnmkvconverter.ini"));
    EXPECT_EQ(mkv.CatalogueFile(), dir.file("quarnmkvformat.ini"));
    TGlobalObject video(Edition::Video, dir.path());
    EXPECT_EQ(video.ProductName(), "Quarn Video Converter");
    EXPECT_EQ(video.SettingsFile(), dir.file("quarnvideoconverter.ini"));
    EXPECT_EQ(video.CatalogueFile(), dir.file("quarnvideoformat.ini"));
    EXPECT_NE(video.HomePage(), mkv.HomePage());

    // Empty values leave every field as it was, and so does a settings name as short as "a.i",
    // while "b.ini" is kept exactly as given, not joined to the folder.
    mkv.setSettingsFile("a.i"); // 3 characters: ignored
    mkv.setCatalogueFile("");
    mkv.setProductName("");
    mkv.setHomePage("");
    EXPECT_EQ(mkv.SettingsFile(), dir.file("quarnmkvconverter.ini"));
    EXPECT_EQ(mkv.CatalogueFile(), dir.file("quarnmkvformat.ini"));
    EXPECT_EQ(mkv.ProductName(), "Quarn MKV Converter");
    EXPECT_FALSE(mkv.HomePage().isEmpty());
    mkv.setSettingsFile("b.ini");
    EXPECT_EQ(mkv.SettingsFile(), "b.ini");
}

TEST(GlobalObject, SettingsFileMovesToConfigFolderWhenDataFolderIsReadOnly) {
    test::TempDir home;
    // The config folder is pointed into a temporary folder so the test writes nothing into the
    // user's own; the variable stays set for the rest of the process.
    qputenv("XDG_CONFIG_HOME", home.file("config").toUtf8());
    // A folder nobody can write, not even a privileged user: /proc.
    const QString path = settingsFilePath("/proc", "quarnmkvconverter.ini");
    EXPECT_TRUE(path.startsWith(home.file("config"))) << path.toStdString();
    test::TempDir writable;
    // A writable data folder keeps the settings file beside the data.
    EXPECT_EQ(settingsFilePath(writable.path(), "x.ini"), writable.file("x.ini"));
}

TEST(GlobalObject, InstalledDataFolderIsFoundBesideBinAndNeverWritten) {
    test::TempDir prefix;
    QDir root(prefix.path());
    ASSERT_TRUE(root.mkpath("bin") && root.mkpath("share/quarn"));
    const QString share = prefix.file("share/quarn");
    // The shipped catalogue and settings are copied from the source tree into share/quarn, as an
    // installation would lay them out.
    for (const char* name : {"quarnmkvformat.ini", "quarnmkvconverter.ini"}) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/") + name,
                                QDir(share).filePath(name)));
    }
    // An installed tree anywhere: found from the executable's folder.
    EXPECT_EQ(dataFolderOf(prefix.file("bin")), share);
    test::TempDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // Hidden entries are listed too, so any file created in the shipped folder would show up in
    // the comparison below.
    const QStringList before = QDir(share).entryList(QDir::AllEntries | QDir::Hidden);
    // Writable here (as it is for root under /usr), yet the settings go to the user's folder,
    // seeded with the shipped file.
    const QString settings = settingsFilePath(share, "quarnmkvconverter.ini");
    EXPECT_EQ(settings, config.file("quarn/quarnmkvconverter.ini"));
    QFile seeded(settings);
    QFile shipped(QDir(share).filePath("quarnmkvconverter.ini"));
    ASSERT_TRUE(seeded.open(QIODevice::ReadOnly) && shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(seeded.readAll(), shipped.readAll());
    EXPECT_EQ(QDir(share).entryList(QDir::AllEntries | QDir::Hidden), before);
    // The window and quarnconvert run under different application names and share the file.
    const QString name = QCoreApplication::applicationName();
    // The name is put back afterwards so later tests in the same process see the usual one.
    QCoreApplication::setApplicationName("quarnconvert");
    EXPECT_EQ(settingsFilePath(share, "quarnmkvconverter.ini"), settings);
    QCoreApplication::setApplicationName(name);
    // A build tree: the catalogue beside the executable wins, settings stay beside it.
    ASSERT_TRUE(QFile::copy(QDir(share).filePath("quarnmkvformat.ini"),
                            prefix.file("bin/quarnmkvformat.ini")));
    // Once the catalogue sits beside the executable, that folder wins over share/quarn.
    EXPECT_EQ(dataFolderOf(prefix.file("bin")), prefix.file("bin"));
    EXPECT_EQ(settingsFilePath(prefix.file("bin"), "quarnmkvconverter.ini"),
              prefix.file("bin/quarnmkvconverter.ini"));
}

TEST(Splash, MkvPictureWinsAndTheBuiltInOneIsTheFallback) {
    initAppearanceResources();
    test::TempDir dir;
    // With no skin folder at all, the built-in picture is what comes back.
    const QPixmap builtIn = coverPicture(dir.path());
    EXPECT_EQ(builtIn.size(), QSize(399, 239));
    QDir(dir.path()).mkpath("skin");
    // Each picture has its own size, so the size alone tells which file coverPicture loaded.
    QImage video(100, 50, QImage::Format_RGB888);
    video.fill(Qt::red);
    ASSERT_TRUE(video.save(dir.file("skin/videocover.jpg")));
    EXPECT_EQ(coverPicture(dir.path()).size(), QSize(100, 50));
    QImage mkv(120, 70, QImage::Format_RGB888);
    mkv.fill(Qt::blue);
    // With both files present, the MKV picture is chosen over the video one.
    ASSERT_TRUE(mkv.save(dir.file("skin/mkvcover.jpg")));
    EXPECT_EQ(coverPicture(dir.path()).size(), QSize(120, 70));
}
