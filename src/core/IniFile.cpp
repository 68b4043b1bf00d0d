#include "core/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace quarn {

namespace {

// The file as lines, plus the line ending it uses, so a rewrite changes only what it must.
struct IniText {
    QStringList lines;
    QString eol = QStringLiteral("\n");
    bool existed = false;
    bool unreadable = false; // the file is there but cannot be read
    // The encoding the file came in, told by its byte-order mark (UTF-8 without one), and
    // whether it had the mark: a rewrite keeps both.
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    bool byteOrderMark = false;
};

// Each surrogate without its partner becomes U+FFFD.
void replaceLoneSurrogates(QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
        }
    }
}

IniText load(const QString& path) {
    IniText text;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        text.unreadable = file.exists();
        return text;
    }
    text.existed = true;
    const QByteArray bytes = file.readAll();
    // encodingForData reads only a byte-order mark here (no heuristics for marked-less text).
    if (const auto marked = QStringConverter::encodingForData(bytes)) {
        text.encoding = *marked;
    }
    QStringDecoder decode(text.encoding, QStringConverter::Flag::ConvertInitialBom);
    QString all = decode(bytes);
    // The UTF-32 decoder hands on numbers that are no characters (surrogates, beyond U+10FFFF)
    // as lone surrogates, which a rewrite stores as U+FFFD: they read as U+FFFD at once, so a
    // write of one key changes no other name or value.
    if (!all.isValidUtf16()) {
        replaceLoneSurrogates(all);
    }
    if (all.startsWith(QChar(0xFEFF))) {
        all.remove(0, 1);
        text.byteOrderMark = true;
    }
    if (all.contains(QLatin1String("\r\n"))) {
        text.eol = QStringLiteral("\r\n");
        all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    // A CR alone ends a line too (old editors leave them among LF lines).
    all.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.lines = all.split(QLatin1Char('\n'));
    if (!text.lines.isEmpty() && text.lines.last().isEmpty()) {
        text.lines.removeLast();
    }
    return text;
}

// "[name]" → name; nullopt for any other line.
std::optional<QString> sectionName(const QString& line) {
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.front() == QLatin1Char('[')) {
        const int close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            return t.mid(1, close - 1).trimmed();
        }
    }
    return std::nullopt;
}

bool isComment(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';'));
}

// Key part of "key=value"; nullopt for lines without "=".
std::optional<QString> keyName(const QString& line) {
    if (isComment(line) || sectionName(line)) {
        return std::nullopt;
    }
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) {
        return std::nullopt;
    }
    return line.left(eq).trimmed();
}

QString valueOf(const QString& line) {
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    // One pair of matching quotes around the whole value is not part of it.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front()) {
        v = v.mid(1, v.size() - 2);
    }
    return v;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Line range [begin, end) of the first section with this name; begin is the header line.
struct SectionRange {
    int begin = -1;
    int end = -1;
};

SectionRange findSection(const QStringList& lines, const QString& section) {
    SectionRange r;
    for (int i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i]);
        if (!name) {
            continue;
        }
        if (r.begin >= 0) {
            r.end = i;
            return r;
        }
        if (sameName(*name, section)) {
            r.begin = i;
        }
    }
    if (r.begin >= 0) {
        r.end = static_cast<int>(lines.size());
    }
    return r;
}

int findKey(const QStringList& lines, const SectionRange& r, const QString& key) {
    for (int i = r.begin + 1; i < r.end; ++i) {
        const auto name = keyName(lines[i]);
        if (name && sameName(*name, key)) {
            return i;
        }
    }
    return -1;
}

std::optional<QString> lookup(const QString& path, const QString& section, const QString& key) {
    const IniText text = load(path);
    const SectionRange r = findSection(text.lines, section);
    if (r.begin < 0) {
        return std::nullopt;
    }
    const int i = findKey(text.lines, r, key);
    if (i < 0) {
        return std::nullopt;
    }
    return valueOf(text.lines[i]);
}

void save(const QString& path, const IniText& text) {
    // Rewriting a file that could not be read would keep only the new key.
    if (text.unreadable) {
        throw IniWriteError(path);
    }
    const QFileInfo info(path);
    // Renaming over a read-only file would succeed; the file's own protection must hold, also
    // for a user the system lets write anything.
    if (info.exists() && (!info.isWritable() || !(info.permissions() & QFile::WriteOwner))) {
        throw IniWriteError(path);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw IniWriteError(path);
    }
    QString all;
    for (const QString& line : text.lines) {
        all += line;
        all += text.eol;
    }
    QStringEncoder encode(text.encoding, text.byteOrderMark ? QStringConverter::Flag::WriteBom
                                                            : QStringConverter::Flag::Default);
    const QByteArray bytes = encode(all);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw IniWriteError(path);
    }
}

} // namespace

IniWriteError::IniWriteError(const QString& path)
    : std::runtime_error(QCoreApplication::translate("quarn::IniFile", "Unable to write to %1")
                             .arg(path)
                             .toStdString()),
      m_path(path) {}

namespace {

// The text as far as it is read: MaxTextLength UTF-16 units, one fewer where the cut would
// leave half of a character outside the limit.
QString cutText(const QString& v) {
    const bool splitsPair =
        v.size() > IniFile::MaxTextLength && v[IniFile::MaxTextLength - 1].isHighSurrogate();
    return v.left(IniFile::MaxTextLength - (splitsPair ? 1 : 0));
}

} // namespace

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const auto v = lookup(m_path, section, key);
    return v ? cutText(*v) : defaultValue;
}

int IniFile::parseInteger(const QString& text, int defaultValue) {
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.size() > 2 && (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X")))) {
        const QString digits = t.mid(2);
        if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) {
            return defaultValue;
        }
        v = digits.toLongLong(&ok, 16);
    } else {
        v = t.toLongLong(&ok, 10);
    }
    if (!ok || v < INT32_MIN || v > INT32_MAX) {
        return defaultValue;
    }
    return static_cast<int>(v);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    const auto v = lookup(m_path, section, key);
    return v ? parseInteger(cutText(*v), defaultValue) : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::keyExists(const QString& section, const QString& key) const {
    return lookup(m_path, section, key).has_value();
}

bool IniFile::sectionExists(const QString& section) const {
    return findSection(load(m_path).lines, section).begin >= 0;
}

QStringList IniFile::readSectionKeys(const QString& section) const {
    const IniText text = load(m_path);
    const SectionRange r = findSection(text.lines, section);
    QStringList keys;
    for (int i = r.begin + 1; r.begin >= 0 && i < r.end; ++i) {
        if (const auto name = keyName(text.lines[i])) {
            keys << *name;
        }
    }
    return keys;
}

QStringList IniFile::readSections() const {
    QStringList names;
    for (const QString& line : load(m_path).lines) {
        if (const auto name = sectionName(line)) {
            names << *name;
        }
    }
    return names;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    IniText text = load(m_path);
    const SectionRange r = findSection(text.lines, section);
    if (r.begin < 0) {
        if (!text.lines.isEmpty() && !text.lines.last().trimmed().isEmpty()) {
            text.lines << QString();
        }
        text.lines << QStringLiteral("[%1]").arg(section) << key + QLatin1Char('=') + value;
        save(m_path, text);
        return;
    }
    const int i = findKey(text.lines, r, key);
    if (i >= 0) {
        const QString& line = text.lines[i];
        const QString stored = line.left(line.indexOf(QLatin1Char('='))).trimmed();
        text.lines[i] = stored + QLatin1Char('=') + value;
    } else {
        // After the section's last non-blank line.
        int at = r.end;
        while (at > r.begin + 1 && text.lines[at - 1].trimmed().isEmpty()) {
            --at;
        }
        text.lines.insert(at, key + QLatin1Char('=') + value);
    }
    save(m_path, text);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace quarn
