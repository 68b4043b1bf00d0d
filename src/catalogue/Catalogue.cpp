/*
 * Implements the catalogue's key-name builders, the text checks and parsers used for profile
 * values, and the two file-backed accessors. The parsers work on text alone: splitChoiceList,
 * isWholeNumber, isNumber, splitFrameSize and thousandths build on one another. Each Catalogue and
 * UserProfiles method opens an IniFile on its stored path for that call only and reads or writes
 * one key of the section that profileSection gives for the code.
 */
#include "catalogue/Catalogue.h"

#include "catalogue/CategoryTable.h"
#include "core/IniFile.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace quarn {

// Every enumerator has a case; the trailing return gives an empty name for an out-of-range value,
// so the prefixed builders would then yield just "i" or "para".
QString listKeyName(ListKey key) {
    switch (key) {
    case ListKey::VideoSize:
        return QStringLiteral("VideoSize");
    case ListKey::VideoBitRate:
        return QStringLiteral("VideoBitRate");
    case ListKey::FrameRate:
        return QStringLiteral("FrameRate");
    case ListKey::VideoEncoder:
        return QStringLiteral("VideoEncoder");
    case ListKey::AudioBitRate:
        return QStringLiteral("AudioBitRate");
    case ListKey::SampleRate:
        return QStringLiteral("SampleRate");
    case ListKey::AudioEncoder:
        return QStringLiteral("AudioEncoder");
    case ListKey::Channel:
        return QStringLiteral("Channel");
    case ListKey::Volume:
        return QStringLiteral("Volume");
    }
    return {};
}

QString indexKeyName(ListKey key) {
    return QStringLiteral("i") + listKeyName(key);
}

QString paraKeyName(ListKey key) {
    return QStringLiteral("para") + listKeyName(key);
}

// "null" is tested before emptiness; KeepEmptyParts makes "a,,b" three entries and "a," two ("a"
// and "").
std::optional<QStringList> splitChoiceList(const QString& value) {
    if (value == QLatin1String("null")) {
        return std::nullopt;
    }
    if (value.isEmpty()) {
        return QStringList{};
    }
    return value.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

// The pattern accepts any number of digits; toLongLong then rejects values outside qint64, so
// twenty nines fail.
bool isWholeNumber(const QString& text) {
    static const QRegularExpression re(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!re.match(text).hasMatch()) {
        return false;
    }
    bool ok = false;
    text.toLongLong(&ok, 10);
    return ok;
}

bool isNumber(const QString& text) {
    // Accepts "5.", ".5" and "+3"; rejects a lone ".", exponents and commas.
    static const QRegularExpression re(QStringLiteral("\\A[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)\\z"));
    return re.match(text).hasMatch();
}

std::optional<FrameSizeParts> splitFrameSize(const QString& text) {
    const int x = text.indexOf(QLatin1Char('x'));
    // A missing "x" gives -1 and a leading one 0, both rejected; for "720x", x is 3 and the size
    // is 4, so it is rejected too.
    if (x <= 0 || x >= text.size() - 1) {
        return std::nullopt;
    }
    const auto side = [](const QString& part) -> std::optional<int> {
        if (!isWholeNumber(part)) {
            return std::nullopt;
        }
        const qint64 value = part.toLongLong();
        // "-0" passes as 0, while any other negative side is rejected here.
        if (value < 0 || value > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return int(value);
    };
    return FrameSizeParts{side(text.left(x)), side(text.mid(x + 1))};
}

std::optional<QSize> parseFrameSize(const QString& text) {
    const std::optional<FrameSizeParts> parts = splitFrameSize(text);
    if (!parts || !parts->width || !parts->height) {
        return std::nullopt;
    }
    return QSize(*parts->width, *parts->height);
}

// 641x0: 2*(641/2) is 640, and the height of 0 is raised to the minimum of 2.
QSize evenFrameSize(QSize size) {
    return QSize(std::max(2, 2 * (size.width() / 2)), std::max(2, 2 * (size.height() / 2)));
}

std::optional<qint64> thousandths(const QString& text) {
    if (!isNumber(text)) {
        return std::nullopt;
    }
    const bool negative = text.startsWith(QLatin1Char('-'));
    // The bool passed to mid counts as 0 or 1, so exactly one leading sign is dropped.
    const QString digits = text.mid(text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'));
    const int point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    // Three places after the point, padded with zeros; any further ones are dropped.
    const QString fraction =
        (point < 0 ? QString() : digits.mid(point + 1)).leftJustified(3, QLatin1Char('0'), true);
    bool ok = true;
    // "-64.1": digits "64.1", whole "64", fraction "100", giving 64100 and then -64100; ".5" has
    // an empty whole part and gives 500.
    const qint64 units = whole.isEmpty() ? 0 : whole.toLongLong(&ok);
    // Keeps units*1000 plus at most 999 below the qint64 maximum.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000 - 1;
    if (!ok || units > limit) {
        return std::nullopt;
    }
    const qint64 value = units * 1000 + fraction.toLongLong();
    return negative ? -value : value;
}

// A missing key and a key stored as "null" both give nullopt, the second through splitChoiceList.
std::optional<QStringList> Catalogue::choiceList(int code, ListKey key) const {
    const IniFile ini(m_path);
    const QString section = profileSection(code);
    const QString name = listKeyName(key);
    if (!ini.keyExists(section, name)) {
        return std::nullopt;
    }
    return splitChoiceList(ini.readString(section, name, DefaultFormat));
}

// The index is returned as stored, without a check against the list's length.
int Catalogue::defaultIndex(int code, ListKey key) const {
    return IniFile(m_path).readInteger(profileSection(code), indexKeyName(key), 0);
}

QString Catalogue::format(int code) const {
    return IniFile(m_path).readString(profileSection(code), FormatKey, DefaultFormat);
}

QString Catalogue::fileExt(int code) const {
    return IniFile(m_path).readString(profileSection(code), FileExtKey, DefaultFileExt);
}

QString UserProfiles::readText(int code, const QString& key, const QString& defaultValue) const {
    return IniFile(m_path).readString(profileSection(code), key, defaultValue);
}

int UserProfiles::readInteger(int code, const QString& key, int defaultValue) const {
    return IniFile(m_path).readInteger(profileSection(code), key, defaultValue);
}

void UserProfiles::writeText(int code, const QString& key, const QString& value) {
    IniFile(m_path).writeString(profileSection(code), key, value);
}

void UserProfiles::writeInteger(int code, const QString& key, int value) {
    IniFile(m_path).writeInteger(profileSection(code), key, value);
}

} // namespace quarn
