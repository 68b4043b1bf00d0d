/*
 * Reads the application's settings from one section of the settings file, falling back to a
 * default for each key. Folder settings that are empty or relative give way to defaultFolder.
 * ensureFolder creates the chosen folder, or else creates the default, writes it back to the
 * settings and warns.
 */
#include "core/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace quarn::settings {

QString defaultFolder() {
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\videoconverter");
#else
    // When the platform reports no movies folder, the home folder is used instead.
    QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (movies.isEmpty()) {
        movies = QDir::homePath();
    }
    return QDir(movies).filePath(QStringLiteral("videoconverter"));
#endif
}

QString folderSetting(const IniFile& ini, const QString& key) {
    // An empty value would put files in the filesystem's root, a relative one wherever the
    // program was started: both count as missing.
    const QString folder = ini.readString(Section, key, QString());
    // For example, a stored "out" is relative and yields the default folder.
    return QDir::isAbsolutePath(folder) ? folder : defaultFolder();
}

QString outputDir(const IniFile& ini) {
    return folderSetting(ini, OutPutDir);
}

QString snapOutputDir(const IniFile& ini) {
    return folderSetting(ini, SnapOutPutDir);
}

int formatCode(const IniFile& ini) {
    return ini.readInteger(Section, FormatCode, DefaultFormatCode);
}

QString formatName(const IniFile& ini, const QString& defaultName) {
    return ini.readString(Section, FormatName, defaultName);
}

int skinIndex(const IniFile& ini) {
    return ini.readInteger(Section, SkinIndex, DefaultSkinIndex);
}

int previewVolume(const IniFile& ini) {
    const int v = ini.readInteger(Section, Volume, DefaultVolume);
    // Any value outside 0..128 gives VolumeOutOfRange instead of a volume.
    return v < 0 || v > 128 ? VolumeOutOfRange : v;
}

bool mute(const IniFile& ini) {
    return ini.readBool(Section, Mute, DefaultMute);
}

int priority(const IniFile& ini) {
    return ini.readInteger(Section, Priority, DefaultPriority);
}

int jpgCmp(const IniFile& ini) {
    return ini.readInteger(Section, JpgCmp, DefaultJpgCmp);
}

bool checkUpdates(const IniFile& ini) {
    return ini.readBool(Section, CheckUpdates, DefaultCheckUpdates);
}

bool restoreList(const IniFile& ini) {
    return ini.readBool(Section, RestoreList, DefaultRestoreList);
}

int simultaneousTasks(const IniFile& ini) {
    const int n = ini.readInteger(Section, SimultaneousTasks, DefaultSimultaneousTasks);
    // A value outside the automatic..maximum range falls back to the default rather than being
    // clamped.
    return n >= AutomaticSimultaneousTasks && n <= MaxSimultaneousTasks ? n
                                                                        : DefaultSimultaneousTasks;
}

QString ensureFolder(IniFile& ini, const QString& key,
                     const std::function<void(const QString&)>& warn) {
    const QString folder = folderSetting(ini, key);
    // An existing folder is returned without creating anything.
    if (QDir(folder).exists() || QDir().mkpath(folder)) {
        return folder;
    }
    const QString fallback = defaultFolder();
    // The warn callback may be empty, in which case the fallback happens without a message.
    if (warn) {
        warn(QCoreApplication::translate(
                 "quarn::AppSettings",
                 "Cannot create output directory:%1.It will create default directory %2!")
                 .arg(folder, fallback));
    }
    QDir().mkpath(fallback);
    // The fallback is written back so later reads of this key find it, even if mkpath also failed
    // to create it.
    ini.writeString(Section, key, fallback);
    // The operation in hand goes where the warning said, not into the folder that failed.
    return fallback;
}

} // namespace quarn::settings
