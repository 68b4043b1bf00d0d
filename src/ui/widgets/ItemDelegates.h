// The owner-drawn look of the profile list and of the pick-only combos. UI thread only.
#pragma once

#include "core/GlobalObject.h"

#include <QColor>
#include <QFontMetrics>
#include <QMetaType>
#include <QStyledItemDelegate>

#include <algorithm>

namespace quarn {

// Colours shared by the list, the memo and the combos.
inline constexpr QColor PickerBackground{246, 247, 248};
inline constexpr QColor HighlightFill{185, 204, 236};
inline constexpr QColor HighlightFrame{122, 160, 218};
inline constexpr QColor ProfileText{0, 0, 128};

// Gives `widget` (the memo, the list, the output folder field) the picker's background. A
// palette alone loses against the skin's style sheet, so the widget gets a sheet of its own
// for its type (`typeName`: "QLineEdit", "QListView"), which outranks the application's.
void paintPickerBackground(QWidget* widget, const char* typeName);

// The record every row of the profile list carries (Qt::UserRole).
struct TItemInfo {
    bool IsProfile = false;
    bool IsCategory = false;
    bool Collapsed = false; // category rows: the profile rows are not in the list
    int Code = 0;           // category rows: category number; profile rows: profile code
};

inline constexpr int ProfileRowHeight = 20;

// A row's height: the height it was drawn at, or the font's line with a pixel above and below
// when the font needs more.
inline int rowHeightFor(const QFontMetrics& metrics, int drawnHeight) {
    return std::max(drawnHeight, metrics.height() + 2);
}
inline constexpr int ExpanderColumnWidth = 20;

// Draws the rows of the profile list: categories bold with expander glyph and icon, profiles
// indented in navy; the selected row (it follows the pointer) highlighted.
class ProfileRowDelegate : public QStyledItemDelegate {
public:
    ProfileRowDelegate(Edition edition, QObject* parent)
        : QStyledItemDelegate(parent), m_edition(edition) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The expander glyphs (9 × 9 pixels).
    static QImage expanderGlyph(bool collapsed);

private:
    Edition m_edition;
};

// Draws the entries of a pick-only combo's drop-down: the focused entry highlighted, the
// others on white, the text on one line, vertically centred, elided when too long.
class ComboEntryDelegate : public QStyledItemDelegate {
public:
    ComboEntryDelegate(int rowHeight, QObject* parent)
        : QStyledItemDelegate(parent), m_rowHeight(rowHeight) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_rowHeight;
};

// The standard look with a fixed row height (the editable combos).
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int rowHeight, QObject* parent)
        : QStyledItemDelegate(parent), m_rowHeight(rowHeight) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_rowHeight;
};

} // namespace quarn

Q_DECLARE_METATYPE(quarn::TItemInfo)
