// The desktop entry offers the program for every video and audio type the Add dialog's filter
// list names, so "Open with" finds it wherever Add would.
#include "ui/conversion/MediaList.h"

#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace quarn;

TEST(DesktopEntry, MimeTypesCoverTheAddDialogsFilterList) {
    QFile entry(QStringLiteral(QUARN_DESKTOP_ENTRY));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QSet<QString> offered;
    for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("MimeType="))) {
            for (const QString& type : line.mid(9).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                offered << type;
            }
        }
    }
    ASSERT_FALSE(offered.isEmpty());

    const QMimeDatabase db;
    // Every "*.ext" pattern of the filter list; the catch-all "*" names no type.
    const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    QSet<QString> extensions;
    for (auto it = pattern.globalMatch(addDialogFilter()); it.hasNext();) {
        extensions << it.next().captured(1).toLower();
    }
    EXPECT_GT(extensions.size(), 40);
    int covered = 0;
    for (const QString& ext : extensions) {
        for (const QMimeType& type : db.mimeTypesForFileName(QStringLiteral("x.") + ext)) {
            const QString name = type.name();
            if (name.startsWith(QLatin1String("video/")) ||
                name.startsWith(QLatin1String("audio/"))) {
                EXPECT_TRUE(offered.contains(name))
                    << ext.toStdString() << " " << name.toStdString();
                ++covered;
            }
        }
    }
    EXPECT_GT(covered, 30);
    // Offered types are real ones, not misspellings.
    for (const QString& name : offered) {
        EXPECT_TRUE(db.mimeTypeForName(name).isValid()) << name.toStdString();
    }
}
