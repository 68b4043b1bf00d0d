/*
 * Converts watermark positions given in per cent of the frame into pixels, and builds the editor's
 * caption from the source path.
 */
#include "effects/WatermarkEdits.h"

#include "core/PathText.h"

#include <QCoreApplication>

namespace quarn {

int watermarkPixel(int extent, int percent) {
    // A frame of unknown size or a negative percentage gives 0.
    if (extent <= 0 || percent <= 0) {
        return 0;
    }
    // Widened to 64 bits so the product cannot overflow before dividing: 1920 at 75 % is 144000 ÷
    // 100 = 1440.
    return int(int64_t(extent) * percent / 100);
}

JobEdits withWatermarkPixels(JobEdits edits, int frameWidth, int frameHeight) {
    edits.WaterTextLeft = watermarkPixel(frameWidth, edits.WaterTextLeftPercent);
    edits.WaterTextTop = watermarkPixel(frameHeight, edits.WaterTextTopPercent);
    edits.WaterImageLeft = watermarkPixel(frameWidth, edits.WaterImageLeftPercent);
    edits.WaterImageTop = watermarkPixel(frameHeight, edits.WaterImageTopPercent);
    return edits;
}

QString waterMarkCaption(const QString& sourcePath) {
    return QCoreApplication::translate("quarn::WatermarkEdits", "Water Mark  ") +
           shortenedPath(sourcePath, 55, 50, QStringLiteral("  "));
}

} // namespace quarn
