// The application context: which edition runs, its product strings and version text, where
// its two INI files lie and which web pages belong to it. The main window creates the one
// instance first thing and destroys it last thing. UI thread only.
#pragma once

#include "core/IniFile.h"

#include <QString>

namespace quarn {

enum class Edition { Video, Mkv };

// The values that differ between the two editions.
struct EditionInfo {
    Edition edition;
    const char* productName;
    const char* settingsFileName;
    const char* catalogueFileName;
    const char* splashPicture; // relative to the data folder
    const char* homePage;
    const char* helpPage;
    const char* downloadPage;
};

const EditionInfo& editionInfo(Edition edition);
// The edition this program was built as.
Edition builtEdition();
// Gives the application the edition's names (its title, which also names the fallback
// settings folder and the windows' class). Runs before any window exists and before the
// settings file is looked for: both read the names once.
void setEditionNames(Edition edition);

// " a.bcd " from a four-part version a.b.c.d.
QString versionText(int a, int b, int c, int d);
// The version text of this build.
QString buildVersionText();

class TGlobalObject {
public:
    // Fills every field from the edition's row; the INI files in `dataFolder` (settings file:
    // see settingsFilePath()).
    TGlobalObject(Edition edition, const QString& dataFolder);
    // The built edition, files in the program's data folder.
    TGlobalObject();

    const QString& SettingsFile() const { return m_settingsFile; }
    const QString& CatalogueFile() const { return m_catalogueFile; }
    // The settings file, for reading and writing the section "settings" (core/AppSettings.h).
    IniFile settings() const { return IniFile(m_settingsFile); }
    const QString& ProductName() const { return m_productName; }
    const QString& VersionText() const { return m_versionText; }
    const QString& HomePage() const { return m_homePage; }
    const QString& HelpPage() const { return m_helpPage; }
    const QString& DownloadPage() const { return m_downloadPage; }
    Edition edition() const { return m_edition; }

    // The two file setters ignore values of 3 characters or fewer; the others ignore "".
    void setSettingsFile(const QString& v);
    void setCatalogueFile(const QString& v);
    void setProductName(const QString& v);
    void setVersionText(const QString& v);
    void setHomePage(const QString& v);
    void setHelpPage(const QString& v);
    void setDownloadPage(const QString& v);

private:
    Edition m_edition;
    QString m_settingsFile;
    QString m_catalogueFile;
    QString m_productName;
    QString m_versionText;
    QString m_homePage;
    QString m_helpPage;
    QString m_downloadPage;
};

// The folder of the program's data files: beside the executable when the catalogue file lies
// there (the build tree), otherwise the installed share folder next to the executable's bin/
// folder, otherwise the one under the prefix the program was built for.
QString dataFolder();
QString dataFolderOf(const QString& exeDir);

// True for an installed data folder (one named share/quarn): shared, never written.
bool isInstalledDataFolder(const QString& folder);

// The user's own folder for settings: <config home>/quarn, the same for every program of ours.
QString userConfigFolder();

// Where the settings file lives: in `dataFolder` when that folder is writable and not an
// installed one; otherwise in userConfigFolder(), seeded on first use with a copy of the
// shipped file.
QString settingsFilePath(const QString& dataFolder, const QString& fileName);

// Copies the settings file at `source` to `copy`, writable by its owner alone, for a run whose
// changes must not reach the user's file. A missing source leaves no copy (the defaults are
// used); false when something else stands in its place (a folder, a link to nowhere, a file
// that cannot be read) or the copy cannot be written.
bool copySettingsFile(const QString& source, const QString& copy);

// Why the settings file at `path` cannot be used: a folder or another non-file in its place, a
// link to nowhere that cannot be created, a file that cannot be opened for reading and writing.
// Empty when it can be used, including when it does not exist yet and its folder takes it.
// Creates and changes nothing.
QString settingsFileProblem(const QString& path);

} // namespace quarn
