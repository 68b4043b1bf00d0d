#include "catalogue/ProfileStore.h"

#include "core/AppSettings.h"

namespace quarn {

const QStringList& paraKeys() {
    static const QStringList keys = [] {
        QStringList k;
        for (ListKey key : AllListKeys) {
            k << paraKeyName(key);
        }
        k << ParaZoomKey << ParaDeinterlaceKey << ParaVideoQualityKey;
        return k;
    }();
    return keys;
}

QString paraKey(const QString& key) {
    for (const QString& known : paraKeys()) {
        if (known.compare(key, Qt::CaseInsensitive) == 0) {
            return known;
        }
    }
    return {};
}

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
    m_current = profile(settings::formatCode(m_settings));
}

ConversionProfile ProfileStore::profile(int code) const {
    ConversionProfile p;
    p.code = code;
    p.format = m_catalogue.format(code);
    p.extension = m_catalogue.fileExt(code);
    // A sentinel that no stored value can be tells a missing key from an empty one.
    static const QString missing = QStringLiteral("\x01missing");
    for (const QString& key : paraKeys()) {
        const QString v = m_user.readText(code, key, missing);
        if (v != missing) {
            p.para.insert(key, v);
        }
    }
    const auto stored = [this, code](ListKey key, auto label) {
        QStringList values;
        for (const QString& entry : m_catalogue.choiceList(code, key).value_or(QStringList())) {
            if (const std::optional<QString> v = label(entry)) {
                values << *v;
            }
        }
        return values;
    };
    p.videoEncoders = stored(ListKey::VideoEncoder, videoEncoderValue);
    p.audioEncoders = stored(ListKey::AudioEncoder, audioEncoderValue);
    return p;
}

void ProfileStore::reload() {
    m_current = profile(settings::formatCode(m_settings));
    emit changed();
}

void ProfileStore::choose(int code, const QString& name) {
    m_settings.writeString(settings::Section, settings::FormatName, name);
    m_settings.writeString(settings::Section, settings::FormatCode, QString::number(code));
    reload();
}

void ProfileStore::writeChoice(int code, const QString& key, const QString& value) {
    m_user.writeText(code, key, value);
    const QString known = paraKey(key);
    if (code != m_current.code || known.isEmpty()) {
        return;
    }
    // Read back, as the settings file's rules give it (outer blanks go, long text is cut).
    m_current.para.insert(known, m_user.readText(code, known, value));
    emit changed();
}

void ProfileStore::writeIndex(int code, const QString& key, int index) {
    m_user.writeInteger(code, key, index);
}

} // namespace quarn
