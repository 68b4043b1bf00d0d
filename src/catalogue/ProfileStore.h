// The current conversion profile as a value, and the one store that reads it. The picker and
// the parameter editor write the user's choices through the store, at once as before, and the
// store reloads the value after each write, so that Add, Start and quarnconvert take the value
// instead of reading the settings and catalogue files themselves. UI thread (the settings file
// belongs to it); a ConversionProfile is a plain value that any thread may copy.
#pragma once

#include "catalogue/Catalogue.h"
#include "catalogue/LabelTables.h"
#include "core/AppSettings.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quarn {

// What a conversion reads of its profile: the catalogue's keyword and extension and the
// values the user stored. A para key missing from `para` takes the builder's default.
struct ConversionProfile {
    int code = settings::DefaultFormatCode;
    QString format = DefaultFormat;     // container or disc keyword ("null" when none)
    QString extension = DefaultFileExt; // of the output file, without the dot
    QMap<QString, QString> para;        // key spelled as paraKeys() spells it, value as stored
    // The encoders the catalogue lists for the profile, as stored values ("libx264"); empty
    // when the profile was not read from a catalogue (then any encoder the builder knows).
    QStringList videoEncoders;
    QStringList audioEncoders;
    // Set when the settings file lacked choices the catalogue lists for this profile (its
    // section gone or damaged): says which took the catalogue's defaults. Empty otherwise.
    QString notice;

    QString value(const QString& key, const QString& defaultValue) const {
        const auto it = para.constFind(key);
        return it == para.constEnd() ? defaultValue : *it;
    }
    // How the picture fills the frame: paraZoom, letter box when none is stored.
    QString zoom() const { return value(ParaZoomKey, ZoomLetterBox); }
    // Replaces a para value for one run (quarnconvert's --set). The key is matched without
    // regard to letter case, as the settings file matches it; false for a key no profile has.
    bool override(const QString& key, const QString& value);
};

// The para keys a profile holds: the nine list choices, paraZoom, paraDeinterlace,
// paraVideoQuality, paraTargetSize and paraLoudness.
const QStringList& paraKeys();
// The values the parameter editor stores for profile `code` when its defaults are restored:
// each list's default entry (its index in the catalogue) as the label tables store it. A list
// the catalogue lacks, or an entry no table knows, gives no value.
QMap<QString, QString> catalogueChoices(const Catalogue& catalogue, int code);
// `key` as paraKeys() spells it, matched without regard to letter case as the settings file
// matches keys; empty for a key no profile has.
QString paraKey(const QString& key);

class ProfileStore : public QObject {
    Q_OBJECT
public:
    // The files of `context`: its settings file and catalogue.
    explicit ProfileStore(const TGlobalObject& context, QObject* parent = nullptr);
    ProfileStore(IniFile settings, const QString& cataloguePath, QObject* parent = nullptr);

    // The profile the settings file names as current, as of the last write or reload.
    const ConversionProfile& current() const { return m_current; }
    // Any profile, read now. A choice the settings file lacks while the catalogue lists
    // entries for it takes the catalogue's default, so that a damaged section never drops a
    // stream the profile has; the value's notice says so.
    ConversionProfile profile(int code) const;
    // `p`'s notice the first time it is asked for that profile code; empty afterwards, so that
    // a damaged section is told once and not at every Start.
    QString noticeOnce(const ConversionProfile& p);
    // Reads the current profile again (also after someone else wrote the settings file).
    void reload();

    // The files behind the values, for the picker's and the editor's own reads.
    IniFile& settings() { return m_settings; }
    const IniFile& settings() const { return m_settings; }
    const Catalogue& catalogue() const { return m_catalogue; }
    const UserProfiles& user() const { return m_user; }

    // Writes, each on disk when it returns (IniWriteError when refused). The value follows:
    // Makes `code` (listed as `name`) the current profile, read anew.
    void choose(int code, const QString& name);
    // Stores a para value of profile `code`; the current value takes it as the file now reads.
    void writeChoice(int code, const QString& key, const QString& value);
    // Stores a list index of profile `code` (the editor's own; no part of the value).
    void writeIndex(int code, const QString& key, int index);

signals:
    // The current profile's value changed (another profile, or one of its values).
    void changed();

private:
    IniFile m_settings;
    Catalogue m_catalogue;
    UserProfiles m_user;
    ConversionProfile m_current;
    QSet<int> m_told;
};

} // namespace quarn
