#include "conversion/OutputNaming.h"

#include "app/AppSettings.h"
#include "app/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quarn {

namespace {

bool isTaken(const QString& path, const QSet<QString>* taken) {
    return QFileInfo::exists(path) || (taken && taken->contains(path));
}

// base + "_(new)" + suffix, else base + "_(new_n)" + suffix with the first free n.
QString firstFree(const QString& base, const QString& suffix, const QSet<QString>* taken) {
    QString name = base + QStringLiteral("_(new)") + suffix;
    for (int n = 1; isTaken(name, taken); ++n) {
        name = base + QStringLiteral("_(new_%1)").arg(n) + suffix;
    }
    return name;
}

} // namespace

QString outputFileName(IniFile& ini, const QString& sourcePath, const QString& suffix,
                       QSet<QString>* taken, const std::function<void(const QString&)>& warn) {
    QString folder = settings::ensureFolder(ini, settings::OutPutDir, warn);
    if (!folder.endsWith(QDir::separator()) && !folder.endsWith(QLatin1Char('/'))) {
        folder += QDir::separator();
    }
    const QString base = folder + QFileInfo(sourcePath).completeBaseName();
    const QString name = firstFree(base, suffix, taken);
    if (taken) {
        taken->insert(name);
    }
    return name;
}

QString temporaryOutputName(const QString& finalName) {
    const QFileInfo info(finalName);
    const QString ext = info.suffix();
    const QString stem = info.dir().filePath(QStringLiteral(".") + info.completeBaseName());
    QString name = stem + QStringLiteral(".part") + (ext.isEmpty() ? QString() : "." + ext);
    for (int n = 1; QFileInfo::exists(name); ++n) {
        name = stem + QStringLiteral(".part%1").arg(n) + (ext.isEmpty() ? QString() : "." + ext);
    }
    return name;
}

QString commitOutputFile(const QString& temporaryName, const QString& finalName) {
    QString target = finalName;
    if (QFileInfo::exists(target)) {
        const QFileInfo info(finalName);
        QString base = info.dir().filePath(info.completeBaseName());
        // "clip_(new)" → "clip"; the free variant is searched from the plain base.
        const int mark = base.lastIndexOf(QStringLiteral("_(new"));
        if (mark >= 0) {
            base.truncate(mark);
        }
        target =
            firstFree(base, info.suffix().isEmpty() ? QString() : "." + info.suffix(), nullptr);
    }
    // QFile::rename never replaces an existing file.
    return QFile::rename(temporaryName, target) ? target : QString();
}

} // namespace quarn
