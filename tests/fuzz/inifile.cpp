// The settings file reader on any bytes (any encoding, line ending or mark): every section and
// key it lists reads through each reader, and a write keeps the other values and reads back.
#include "core/IniFile.h"

#include "FuzzInput.h"

#include <QList>

using namespace quarn;

namespace {

// Each call reads the whole file again, so a long file is looked at only in part.
constexpr int MaxSections = 4;
constexpr int MaxKeys = 4;

struct Entry {
    QString section, key, value;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::inputFile(data, size, QStringLiteral("settings.ini"));
    IniFile ini(path);

    QList<Entry> entries;
    for (const QString& section : ini.readSections().mid(0, MaxSections)) {
        for (const QString& key : ini.readSectionKeys(section).mid(0, MaxKeys)) {
            const QString value = ini.readString(section, key, QString());
            QUARN_FUZZ_CHECK(value.size() <= IniFile::MaxTextLength && value.isValidUtf16());
            IniFile::parseInteger(value, 0);
            entries.push_back({section, key, value});
        }
    }

    // Rewrite the first key found (or add a section to a file without keys): the new value
    // reads back and every other key keeps its value.
    const QString written = QStringLiteral("written");
    const Entry target = entries.isEmpty()
                             ? Entry{QStringLiteral("fuzz"), QStringLiteral("key"), QString()}
                             : entries.first();
    ini.writeString(target.section, target.key, written);
    QUARN_FUZZ_CHECK(ini.readString(target.section, target.key, QString()) == written);
    for (const Entry& e : entries) {
        const bool same = e.section.compare(target.section, Qt::CaseInsensitive) == 0 &&
                          e.key.compare(target.key, Qt::CaseInsensitive) == 0;
        QUARN_FUZZ_CHECK(same || ini.readString(e.section, e.key, QString()) == e.value);
    }
    return 0;
}
