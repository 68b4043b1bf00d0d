/*
 * Builds ConversionProfile values from the user's settings file and the catalogue, and writes the
 * user's choices back through one store. paraKeys fixes the key spellings, and paraKey maps any
 * letter case onto them. profile() reads every such key, fills the keys the file lacks from
 * catalogueChoices, and records a notice that noticeOnce hands out once per profile code. choose
 * and writeChoice write to disk first, then refresh m_current and emit changed, so readers of
 * current() see the file as it now reads.
 */
#include "catalogue/ProfileStore.h"

#include <QCoreApplication>

#include "core/AppSettings.h"

namespace quarn {

// Built once, on the first call, by the lambda initialiser. The list keys come first, in
// AllListKeys order, followed by the extra keys.
const QStringList& paraKeys() {
    static const QStringList keys = [] {
        QStringList k;
        for (ListKey key : AllListKeys) {
            k << paraKeyName(key);
        }
        k << ParaZoomKey << ParaDeinterlaceKey << ParaVideoQualityKey << ParaTargetSizeKey
          << ParaLoudnessKey;
        return k;
    }();
    return keys;
}

// Returns the canonical spelling, so para never holds two keys that differ only in case. An
// unknown key gives an empty string, which callers treat as "no such key".
QString paraKey(const QString& key) {
    for (const QString& known : paraKeys()) {
        if (known.compare(key, Qt::CaseInsensitive) == 0) {
            return known;
        }
    }
    return {};
}

QMap<QString, QString> catalogueChoices(const Catalogue& catalogue, int code) {
    QMap<QString, QString> values;
    for (ListKey key : AllListKeys) {
        const std::optional<QStringList> list = catalogue.choiceList(code, key);
        if (!list || list->isEmpty()) {
            continue;
        }
        const int index = catalogue.defaultIndex(code, key);
        // A default index outside the list falls back to the first entry instead of dropping the
        // list: index -1 or 7 on a three-entry list picks entry 0.
        const QString entry = list->value(index >= 0 && index < list->size() ? index : 0);
        // An entry the label tables cannot turn into a stored value leaves its key absent, so the
        // builder's default applies.
        const std::optional<QString> value = storedValue(key, entry);
        if (value) {
            values.insert(paraKeyName(key), *value);
        }
    }
    return values;
}

// The value goes in as given, under the canonical spelling. An unknown key changes nothing.
bool ConversionProfile::override(const QString& key, const QString& value) {
    const QString known = paraKey(key);
    if (!known.isEmpty()) {
        para.insert(known, value);
    }
    return !known.isEmpty();
}

ProfileStore::ProfileStore(const TGlobalObject& context, QObject* parent)
    : ProfileStore(context.settings(), context.CatalogueFile(), parent) {}

ProfileStore::ProfileStore(IniFile settings, const QString& cataloguePath, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_catalogue(cataloguePath),
      m_user(m_settings.path()) {
    // m_current keeps this reading until reload, choose or writeChoice refreshes it.
    m_current = profile(settings::formatCode(m_settings));
}

ConversionProfile ProfileStore::profile(int code) const {
    ConversionProfile p;
    p.code = code;
    p.format = m_catalogue.format(code);
    p.extension = m_catalogue.fileExt(code);
    // A sentinel that no stored value can be tells a missing key from an empty one.
    static const QString missing = QStringLiteral("\x01missing");
    // Collects the keys the file actually holds, so the notice can tell a section with none of
    // them from one missing only some.
    QStringList stored;
    for (const QString& key : paraKeys()) {
        const QString v = m_user.readText(code, key, missing);
        if (v != missing) {
            p.para.insert(key, v);
            stored << key;
        }
    }
    // A section gone (a flipped byte in its header is enough) or cut short would otherwise
    // convert without the missing encoder's stream: the catalogue's defaults fill the gaps.
    QStringList defaulted;
    const QMap<QString, QString> defaults = catalogueChoices(m_catalogue, code);
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        // Only absent keys take defaults: a key stored with an empty value keeps its empty value.
        if (!p.para.contains(it.key())) {
            p.para.insert(it.key(), it.value());
            defaulted << it.key();
        }
    }
    if (!defaulted.isEmpty()) {
        p.notice = stored.isEmpty()
                       ? QCoreApplication::translate(
                             "quarn::ProfileStore",
                             "The settings file holds no choices for profile %1 (its section "
                             "[formatInfo%1] is missing or damaged): the catalogue's defaults "
                             "are used.")
                             .arg(code)
                       : QCoreApplication::translate(
                             "quarn::ProfileStore",
                             "The settings file lacks %1 for profile %2 (its section "
                             "[formatInfo%2] is damaged): the catalogue's defaults are used "
                             "for them.")
                             .arg(defaulted.join(QStringLiteral(", ")))
                             .arg(code);
    }
    // The label function turns catalogue entries into stored values, and entries it rejects are
    // dropped. A profile without that list gives an empty list.
    const auto listed = [this, code](ListKey key, auto label) {
        QStringList values;
        for (const QString& entry : m_catalogue.choiceList(code, key).value_or(QStringList())) {
            if (const std::optional<QString> v = label(entry)) {
                values << *v;
            }
        }
        return values;
    };
    p.videoEncoders = listed(ListKey::VideoEncoder, videoEncoderValue);
    p.audioEncoders = listed(ListKey::AudioEncoder, audioEncoderValue);
    return p;
}

QString ProfileStore::noticeOnce(const ConversionProfile& p) {
    // m_told is keyed by code, so reading a damaged profile again returns its notice only the
    // first time in the store's life.
    if (p.notice.isEmpty() || m_told.contains(p.code)) {
        return QString();
    }
    m_told.insert(p.code);
    return p.notice;
}

void ProfileStore::reload() {
    m_current = profile(settings::formatCode(m_settings));
    emit changed();
}

void ProfileStore::choose(int code, const QString& name) {
    // Both values are written before reload, because reload takes the current code from these
    // settings.
    m_settings.writeString(settings::Section, settings::FormatName, name);
    m_settings.writeString(settings::Section, settings::FormatCode, QString::number(code));
    reload();
}

void ProfileStore::writeChoice(int code, const QString& key, const QString& value) {
    m_user.writeText(code, key, value);
    const QString known = paraKey(key);
    // Writes to other profiles, or under unknown keys, still reach the file but leave m_current
    // alone and emit nothing.
    if (code != m_current.code || known.isEmpty()) {
        return;
    }
    // Read back, as the settings file's rules give it (outer blanks go, long text is cut).
    m_current.para.insert(known, m_user.readText(code, known, value));
    emit changed();
}

void ProfileStore::writeIndex(int code, const QString& key, int index) {
    // Neither m_current nor changed is touched.
    m_user.writeInteger(code, key, index);
}

} // namespace quarn
