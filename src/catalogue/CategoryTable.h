// The category tables of the two editions, built into the program: for each category its
// number, its name as shown and its profile names in position order. A profile's code is
// category number × 100 + position; its section in both INI files is "formatInfo" + code.
// Pure data and functions: any thread.
#pragma once

#include "core/GlobalObject.h"

#include <QString>
#include <QStringList>

#include <span>

namespace quarn {

struct CategoryEntry {
    int number;
    const char* name;
    std::span<const char* const> profiles;
};

// Positions per category and categories per edition are below this bound.
inline constexpr int MaxProfilesPerCategory = 50;

// The edition's categories in table order (their numbers are 0, 1, 2, …).
std::span<const CategoryEntry> categoryTable(Edition edition);

// category × 100 + position.
constexpr int profileCode(int category, int position) {
    return category * 100 + position;
}
constexpr int categoryOfCode(int code) {
    return code / 100;
}
constexpr int positionOfCode(int code) {
    return code % 100;
}

// "formatInfo" followed by the code in decimal: formatInfo401, formatInfo0.
QString profileSection(int code);

// The profile name of a code in the edition's table; empty when the code names no profile.
QString profileName(Edition edition, int code);

// The code of a profile name compared without outer blanks and without regard to letter case;
// -1 when no profile has that name.
int profileCodeOfName(Edition edition, const QString& name);

// Every profile code of the edition in table order.
QList<int> allProfileCodes(Edition edition);

} // namespace quarn
