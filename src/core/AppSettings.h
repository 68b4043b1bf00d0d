// The section "settings" of the settings file: every key and every default in one place.
// UI thread only (the settings file belongs to the UI thread).
#pragma once

#include "core/IniFile.h"

#include <QString>

#include <functional>

namespace quarn::settings {

inline const QString Section = QStringLiteral("settings");

inline const QString OutPutDir = QStringLiteral("OutPutDir");
inline const QString FormatCode = QStringLiteral("FormatCode");
inline const QString FormatName = QStringLiteral("FormatName");
inline const QString SkinIndex = QStringLiteral("skinIndex");
inline const QString Volume = QStringLiteral("volume");
inline const QString Mute = QStringLiteral("mute");
inline const QString Priority = QStringLiteral("priority");
inline const QString SnapOutPutDir = QStringLiteral("SnapOutPutDir");
inline const QString SnapFullSize = QStringLiteral("snapFullSize");
inline const QString SnapSmallSize = QStringLiteral("snapSmallSize");
inline const QString SnapBmp = QStringLiteral("snapBmp");
inline const QString SnapJpg = QStringLiteral("snapJpg");
inline const QString JpgCmp = QStringLiteral("jpgCmp");
inline const QString CheckUpdates = QStringLiteral("CheckUpdates");
inline const QString UpdateFeed = QStringLiteral("UpdateFeed");
inline const QString SimultaneousTasks = QStringLiteral("SimultaneousTasks");
inline const QString RestoreList = QStringLiteral("RestoreList");

// Defaults when a key is missing.
inline constexpr int DefaultFormatCode = 1;
inline const QString DefaultFormatCodeText = QStringLiteral("1");
// The name the main window shows when none is stored (the picker resolves it).
inline const QString DefaultFormatNameAtShow = QStringLiteral("iPod Video MPEG-4");
inline constexpr int DefaultSkinIndex = 0;
inline constexpr int DefaultVolume = 0;
inline constexpr int VolumeOutOfRange = 64; // a stored volume outside 0..128 reads as this
inline constexpr bool DefaultMute = false;
inline constexpr int DefaultPriority = 1; // 0 idle, 1 normal, 2 lower, 3 lowest
inline constexpr bool DefaultSnapFullSize = true;
inline constexpr bool DefaultSnapSmallSize = true;
inline constexpr bool DefaultSnapBmp = true;
inline constexpr bool DefaultSnapJpg = true;
inline constexpr int DefaultJpgCmp = 30;
inline constexpr bool DefaultCheckUpdates = true;
inline constexpr bool DefaultRestoreList = true;
// How many files of a batch convert at once: 1, 2, ... MaxSimultaneousTasks, or Automatic.
inline constexpr int DefaultSimultaneousTasks = 1;
inline constexpr int AutomaticSimultaneousTasks = 0;
inline constexpr int MaxSimultaneousTasks = 8;

// The default output and snapshot folder: "c:\videoconverter" on Windows, the user's video
// folder + "/videoconverter" elsewhere.
QString defaultFolder();

// A folder stored under `key`; an empty or relative value reads as defaultFolder().
QString folderSetting(const IniFile& ini, const QString& key);

// Typed readers with the defaults above.
QString outputDir(const IniFile& ini);
QString snapOutputDir(const IniFile& ini);
int formatCode(const IniFile& ini);
QString formatName(const IniFile& ini, const QString& defaultName);
int skinIndex(const IniFile& ini);
int previewVolume(const IniFile& ini); // 0..128; out-of-range values read as 64
bool mute(const IniFile& ini);
int priority(const IniFile& ini);
int jpgCmp(const IniFile& ini);
// Whether each showing of the main window looks for a newer version (0 turns it off).
bool checkUpdates(const IniFile& ini);
// Whether the window brings back the media list it had when it last ran (0 turns it off).
bool restoreList(const IniFile& ini);
// The number of files a batch converts at once, AutomaticSimultaneousTasks for "Automatic"; a
// stored value outside 0 ... MaxSimultaneousTasks reads as the default.
int simultaneousTasks(const IniFile& ini);

// The folder rule for OutPutDir and SnapOutPutDir: returns the folder stored under `key`,
// creating it with its parents when missing. When it cannot be created, `warn` is called with
// "Cannot create output directory:<folder>.It will create default directory <default>!", the
// default folder is created, stored under `key` and returned: the operation in hand already
// uses it, as the warning says.
QString ensureFolder(IniFile& ini, const QString& key,
                     const std::function<void(const QString&)>& warn);

} // namespace quarn::settings
