/*
 * Paints each category's 20-pixel icon at run time: categoryIcon picks a hue from the category
 * number and edition, asks kindOf which of four shapes the category's table position calls for,
 * and hands the painter and colour to the matching paint routine. kindOf reads the table only for
 * its size, so the shapes follow fixed numbers and must move with them if categories are
 * renumbered. Nothing is cached; every call paints a fresh image.
 */
#include "catalogue/CategoryIcons.h"

#include "catalogue/CategoryTable.h"

#include <QPainter>
#include <QPainterPath>

namespace quarn {

namespace {

enum class IconKind { Device, Disc, Film, Audio, Unknown };

// The kind follows from the category's place in the table: portable and phone targets come
// first, then HD, the disc standards and the general containers.
IconKind kindOf(Edition edition, int number) {
    const int count = static_cast<int>(categoryTable(edition).size());
    // Negative numbers and numbers past the table's end give Unknown, which categoryIcon paints as
    // a grey square instead of a shape.
    if (number < 0 || number >= count) {
        return IconKind::Unknown;
    }
    // The MKV edition has three categories, so only 2 is audio and 0 and 1 are film.
    if (edition == Edition::Mkv) {
        return number == 2 ? IconKind::Audio : IconKind::Film;
    }
    // In the video edition 0 to 20 are devices, 21, 25 and 26 film, 22 to 24 discs and 27 audio.
    if (number >= 22 && number <= 24) {
        return IconKind::Disc;
    }
    if (number == 27) {
        return IconKind::Audio;
    }
    if (number == 21 || number >= 25) {
        return IconKind::Film;
    }
    return IconKind::Device;
}

void paintDevice(QPainter& p, const QColor& c) {
    p.setPen(QPen(c.darker(160), 1));
    p.setBrush(c);
    // Coordinates are in the 20 × 20 image; the half-pixel offsets put one-pixel outlines on pixel
    // centres so antialiasing keeps them sharp.
    p.drawRoundedRect(QRectF(4.5, 1.5, 11, 17), 2, 2);
    p.setBrush(QColor(235, 242, 250));
    p.drawRect(QRectF(6.5, 3.5, 7, 9));
    p.setBrush(c.darker(140));
    p.drawEllipse(QRectF(8.5, 14, 3, 3));
}

void paintDisc(QPainter& p, const QColor& c) {
    p.setPen(QPen(c.darker(170), 1));
    QRadialGradient g(QPointF(10, 10), 9);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, c);
    p.setBrush(g);
    p.drawEllipse(QRectF(1.5, 1.5, 17, 17));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(7.5, 7.5, 5, 5));
}

void paintFilm(QPainter& p, const QColor& c) {
    p.setPen(QPen(c.darker(170), 1));
    p.setBrush(c);
    p.drawRect(QRectF(1.5, 3.5, 17, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(3 + i * 4, 4.5, 2, 2));
        p.drawRect(QRectF(3 + i * 4, 13.5, 2, 2));
    }
    p.setBrush(QColor(255, 255, 255, 200));
    QPainterPath play;
    play.moveTo(8, 7.5);
    play.lineTo(13, 10);
    play.lineTo(8, 12.5);
    play.closeSubpath();
    p.drawPath(play);
}

void paintAudio(QPainter& p, const QColor& c) {
    p.setPen(QPen(c.darker(150), 2));
    p.drawLine(QPointF(8, 15), QPointF(8, 3));
    p.drawLine(QPointF(16, 13), QPointF(16, 2));
    p.drawLine(QPointF(8, 3), QPointF(16, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(3, 13, 6, 5));
    p.drawEllipse(QRectF(11, 11, 6, 5));
}

} // namespace

QImage categoryIcon(Edition edition, int number) {
    QImage image(CategoryIconSize, CategoryIconSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, so it is cleared before painting to leave the area
    // around the shape transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Neighbouring categories get clearly different hues; the golden-angle step keeps them
    // apart all around the colour circle.
    const int hue = (number * 137 + (edition == Edition::Mkv ? 200 : 20)) % 360;
    const QColor colour = QColor::fromHsv(hue, 170, 210);
    switch (kindOf(edition, number)) {
    case IconKind::Device:
        paintDevice(p, colour);
        break;
    case IconKind::Disc:
        paintDisc(p, colour);
        break;
    case IconKind::Film:
        paintFilm(p, colour);
        break;
    case IconKind::Audio:
        paintAudio(p, colour);
        break;
    case IconKind::Unknown:
        p.fillRect(QRect(2, 2, 16, 16), QColor(160, 160, 160));
        break;
    }
    return image;
}

} // namespace quarn
