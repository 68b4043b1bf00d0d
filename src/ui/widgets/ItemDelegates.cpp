/*
 * Paints the profile list's rows and the combos' drop-down entries by hand. Each row is filled
 * with the picker background or white, or given the shared highlight (fill inset by 2 pixels,
 * frame inset by 1), and its text sits inside a 3-pixel side margin. The size hints keep the base
 * delegate's width and take the height from rowHeightFor, so a larger font grows the rows.
 */
#include "ui/widgets/ItemDelegates.h"

#include "catalogue/CategoryIcons.h"

#include <QPainter>

namespace quarn {

void paintPickerBackground(QWidget* widget, const char* typeName) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Base, PickerBackground);
    widget->setPalette(pal);
    // For "QListView" the sheet reads "QListView { background-color: <name>; }" with the colour's
    // #rrggbb name; the palette's Base role is set as well.
    widget->setStyleSheet(QStringLiteral("%1 { background-color: %2; }")
                              .arg(QLatin1String(typeName), PickerBackground.name()));
}

namespace {

// The row rectangle in the highlighted look: fill shrunk by 2, frame on the rectangle shrunk
// by 1; returns the frame rectangle, from which the content is measured.
QRect paintHighlight(QPainter* painter, const QRect& row) {
    painter->fillRect(row.adjusted(2, 2, -2, -2), HighlightFill);
    const QRect frame = row.adjusted(1, 1, -1, -1);
    painter->setPen(HighlightFrame);
    painter->setBrush(Qt::NoBrush);
    // drawRect covers width+1 pixels; keep the frame inside the rectangle.
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    return frame;
}

bool isFocused(const QStyleOptionViewItem& option) {
    // Selection and keyboard focus alike give a row the highlighted look.
    return option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
}

} // namespace

QImage ProfileRowDelegate::expanderGlyph(bool collapsed) {
    // With a 1-pixel pen, drawRect(0, 0, 8, 8) covers pixels 0 to 8, the whole 9 × 9 image; the
    // bar from 2 to 6 on row 4 is the minus, and the bar on column 4 turns it into a plus for a
    // collapsed category.
    QImage image(9, 9, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(0, 0, 8, 8);
    p.setPen(Qt::black);
    p.drawLine(2, 4, 6, 4);
    if (collapsed) {
        p.drawLine(4, 2, 4, 6);
    }
    return image;
}

void ProfileRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    painter->save();
    const QRect row = option.rect;
    QRect content;
    if (isFocused(option)) {
        // The content starts from the frame rectangle, 1 pixel in from each edge, then 3 more left
        // and right; an unfocused row starts from the row itself, so its content begins 3 pixels
        // in rather than 4.
        content = paintHighlight(painter, row).adjusted(3, 0, -3, 0);
    } else {
        painter->fillRect(row, PickerBackground);
        content = row.adjusted(3, 0, -3, 0);
    }
    const auto info = index.data(Qt::UserRole).value<TItemInfo>();
    const QString text = index.data(Qt::DisplayRole).toString();
    QFont font = option.font;
    if (info.IsCategory) {
        const QImage glyph = expanderGlyph(info.Collapsed);
        const QImage icon = categoryIcon(m_edition, info.Code);
        // Glyph and icon are centred on the 20-pixel drawn height from the content's top, not on
        // the row's real height, the glyph one pixel lower and the icon one higher: a 9-pixel
        // glyph lands (20 − 9) / 2 + 1 = 6 pixels down.
        painter->drawImage(content.left() + 1,
                           content.top() + (ProfileRowHeight - glyph.height()) / 2 + 1, glyph);
        painter->drawImage(content.left() + 20,
                           content.top() + (ProfileRowHeight - icon.height()) / 2 - 1, icon);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(Qt::black);
        // Category text starts 45 pixels in, past the glyph and the icon; profile text starts 25
        // pixels in, which is its indent.
        painter->drawText(QRect(content.left() + 45, content.top() + 2, content.width() - 45,
                                content.height() - 2),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    } else {
        painter->setFont(font);
        painter->setPen(ProfileText);
        painter->drawText(QRect(content.left() + 25, content.top() + 2, content.width() - 25,
                                content.height() - 2),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    painter->restore();
}

QSize ProfileRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(),
            rowHeightFor(option.fontMetrics, ProfileRowHeight)};
}

void ComboEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    painter->save();
    const QRect row = option.rect;
    // The entry under the pointer in the open drop-down is its current one.
    const bool focused = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
    if (focused) {
        paintHighlight(painter, row);
    } else {
        painter->fillRect(row, Qt::white);
    }
    const QRect textRect = row.adjusted(3, 0, -3, 0);
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                       Qt::ElideRight, textRect.width());
    painter->setPen(Qt::black);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

QSize ComboEntryDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(),
            rowHeightFor(option.fontMetrics, m_rowHeight)};
}

QSize FixedHeightDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(),
            rowHeightFor(option.fontMetrics, m_rowHeight)};
}

} // namespace quarn
