// An INI file with the rules every settings and catalogue file of the program follows:
// section and key names match without regard to letter case; an existing key keeps its
// spelling when rewritten; outer blanks of values are removed; integers read "0x…" as
// hexadecimal; text is read up to 2047 UTF-16 units (2046 where the cut would halve a
// character); every call opens the file, does its one operation and closes it, so nothing is
// cached. A read never creates the file.
// Writes replace the file atomically (temporary file in the same folder, then rename).
// Any thread may use its own IniFile object; the program uses them on the UI thread.
#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>

namespace quarn {

// Raised when the file system refuses a write: "Unable to write to <path>".
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const QString& path);
    QString path() const { return m_path; }

private:
    QString m_path;
};

class IniFile {
public:
    static constexpr int MaxTextLength = 2047;

    explicit IniFile(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    bool keyExists(const QString& section, const QString& key) const;
    bool sectionExists(const QString& section) const;
    // Key names of a section in file order (spelling as stored).
    QStringList readSectionKeys(const QString& section) const;
    // Section names in file order.
    QStringList readSections() const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    // The integer rule: decimal with an optional sign, or "0x"/"0X" followed by hex digits;
    // anything else, or a value outside 32 bits, gives the default.
    static int parseInteger(const QString& text, int defaultValue);

private:
    QString m_path;
};

} // namespace quarn
