/*
 * Turns the snapshot settings into a SnapshotChoice and writes up to four picture files from it.
 * writeSnapshotFiles tries the full and small pictures in BMP and JPEG in a fixed order. writeOne
 * writes each file through QSaveFile and throws at the first one that cannot be written, leaving
 * the earlier files in place.
 */
#include "conversion/Snapshot.h"

#include "core/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

namespace quarn {

SnapshotChoice readSnapshotChoice(const IniFile& ini) {
    auto yes = [&ini](const QString& key) {
        // A missing key reads as 1, meaning yes; any other stored value means no.
        return ini.readInteger(settings::Section, key, 1) == 1;
    };
    SnapshotChoice c;
    c.fullSize = yes(settings::SnapFullSize);
    c.smallSize = yes(settings::SnapSmallSize);
    c.bmp = yes(settings::SnapBmp);
    c.jpg = yes(settings::SnapJpg);
    // An out-of-range quality is pulled into 1..100: 0 becomes 1 and 250 becomes 100.
    c.quality = std::clamp(settings::jpgCmp(ini), 1, 100);
    return c;
}

namespace {

void writeOne(const QString& path, const QImage& image, const char* format, int quality) {
    // QSaveFile writes beside the target and renames over it on commit.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        QImageWriter writer(&file, format);
        // The BMP calls pass -1, so no quality is set for them.
        if (quality > 0) {
            writer.setQuality(quality);
        }
        ok = writer.write(image);
    }
    if (!ok || !file.commit()) {
        // cancelWriting discards the temporary file, so nothing is renamed over the target.
        file.cancelWriting();
        throw std::runtime_error(
            QCoreApplication::translate("quarn::Snapshot", "Cannot write the snapshot \"%1\"")
                .arg(path)
                .toStdString());
    }
}

} // namespace

QStringList writeSnapshotFiles(const QString& folder, const QImage& full, const QImage& small,
                               const SnapshotChoice& choice) {
    const QDir dir(folder);
    QStringList written;
    auto write = [&](bool wanted, const QImage& image, const char* name, const char* format,
                     int quality) {
        if (!wanted) {
            return;
        }
        const QString path = dir.filePath(QLatin1String(name));
        writeOne(path, image, format, quality);
        // A path is added only after its file was committed.
        written << path;
    };
    write(choice.fullSize && choice.bmp, full, "Snapshot_full.bmp", "bmp", -1);
    write(choice.smallSize && choice.bmp, small, "Snapshot_small.bmp", "bmp", -1);
    write(choice.fullSize && choice.jpg, full, "Snapshot_full.jpg", "jpg", choice.quality);
    write(choice.smallSize && choice.jpg, small, "Snapshot_small.jpg", "jpg", choice.quality);
    return written;
}

} // namespace quarn
