// The media list `lvFiles`: one row per source file with a check box, five columns and the
// row's job record, drawn by the program itself. UI thread only.
#pragma once

#include "conversion/ListFile.h"
#include "conversion/TlvFilesRecord.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <memory>
#include <vector>

namespace quarn {

enum MediaColumn { ColSource = 0, ColLength, ColTrimmed, ColDestination, ColProgress, ColCount };

// The model's data role that answers a row's RowOutcome (as int).
inline constexpr int RowOutcomeRole = Qt::UserRole + 1;

// A row: what the list file keeps of it (its job record, its texts, check mark and state) and
// the progress text it shows now. The row owns its job record; the record's SourceFile is the
// row's caption (the full source path).
struct MediaRow : ListEntry {
    QString progress;

    const QString& caption() const { return record.SourceFile; }
};

class MediaListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void appendRow(MediaRow row);
    void removeRowAt(int row);
    void clear();
    const MediaRow& row(int i) const { return *m_rows[size_t(i)]; }
    TlvFilesRecord* record(int i) const;
    // A row whose caption equals `path` exactly (letter case counts).
    bool containsCaption(const QString& path) const;

    void setText(int row, MediaColumn column, const QString& text);
    // Sets the row's outcome and its "Progress" text ("100%", "Failed", "Stopped",
    // "Not converted", "Missing"; None empties it). The error text is kept for Failed and
    // Missing only.
    void setOutcome(int row, RowOutcome outcome, const QString& errorText = {});
    void setChecked(int row, bool checked);
    bool isChecked(int row) const { return m_rows[size_t(row)]->checked; }
    void setAllChecked(bool checked);
    void reverseChecks();
    QList<int> checkedRows() const;
    // Tells that the row's job record was changed in place (by an editor).
    void recordChanged(int row);

    // The rows as the list file keeps them, and back (replacing every row).
    QList<ListEntry> entries() const;
    void setEntries(const QList<ListEntry>& entries);

signals:
    // Something the list file keeps has changed: a row added or removed, a check mark, a job
    // record, a text, a row's state, or a row's conversion beginning (the percentages that
    // follow are not kept).
    void listChanged();

private:
    // Rows keep their place in memory: an open editor holds its row's record.
    std::vector<std::unique_ptr<MediaRow>> m_rows;
};

// Paints rows as the list should look: skin-tinted odd rows, selection fill and frame, a drawn
// check box and single-line texts with an ellipsis; the "Progress" cell of a failed row on a
// light red tint.
class MediaListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The odd-row tint of a skin (index as in the skin menu).
QColor rowTint(int skinIndex);
// The tint under the "Progress" cell of a failed row.
QColor failedTint();

class TlvFiles : public QTreeView {
    Q_OBJECT
public:
    explicit TlvFiles(QWidget* parent = nullptr);
    MediaListModel* model() const { return m_model; }

    // Rebuilds the five columns (captions and widths).
    void setupColumns();
    // The Destination column as wide as the longest name it shows (at least its drawn width).
    void fitDestinationColumn();
    int selectedRow() const;
    void selectRow(int row);

signals:
    void contextMenuAt(QPoint globalPos);
    void filesDropped(QStringList paths);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The Menu key and Shift+F10 open the menu under the selected row.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // A new font or style fits the columns again.
    void changeEvent(QEvent* event) override;

private:
    QPoint keyboardMenuPoint() const;

    MediaListModel* m_model;
};

// The room a cell's text leaves free: 3 pixels on each side.
inline constexpr int CellTextMargins = 6;

// A column's width: the width drawn for it, grown to its caption's width and to the widest of
// `texts` with `margins` around it.
int fittedColumnWidth(int drawn, int caption, const QStringList& texts, const QFontMetrics& metrics,
                      int margins);

// The open-file dialog's filter list.
QString addDialogFilter();

} // namespace quarn
