/*
 * Keeps the conversion list's rows in a table model, paints them with a custom delegate and shows
 * them in a tree view that also handles menus, keys and dropped files. Each row lives on the heap,
 * owned by the model, so a job record reached through record() keeps one address while other rows
 * come and go. The model's setters emit dataChanged for the view and listChanged whenever
 * something the list file keeps has changed. entries() and setEntries() turn the rows into
 * ListEntry values and back. The view refits its Destination column on each change that touches
 * it, and all columns on font or style changes.
 */
#include "ui/conversion/MediaList.h"

#include "ui/widgets/Skins.h"
#include "ui/widgets/WindowFit.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

namespace quarn {

namespace {

// The "Progress" cell of a row whose conversion has ended (or whose file is missing).
QString outcomeText(RowOutcome outcome) {
    // Indexed by the integer value of RowOutcome, so the order here has to follow the enum's
    // order. The marked strings are only registered for translation here; each call translates
    // them below under the same context.
    static const char* texts[] = {
        "",
        "100%",
        QT_TRANSLATE_NOOP("quarn::MediaListModel", "Failed"),
        QT_TRANSLATE_NOOP("quarn::MediaListModel", "Stopped"),
        QT_TRANSLATE_NOOP("quarn::MediaListModel", "Not converted"),
        QT_TRANSLATE_NOOP("quarn::MediaListModel", "Missing"),
        QT_TRANSLATE_NOOP("quarn::MediaListModel", "Converted with losses")};
    // translate returns the source text when it has no translation, which is how the unmarked
    // "100%" comes through unchanged.
    return QCoreApplication::translate("quarn::MediaListModel", texts[int(outcome)]);
}

// The columns' widths drawn for the default font.
constexpr int DrawnColumnWidths[ColCount] = {140, 65, 90, 120, 60};

} // namespace

// Takes the largest of the drawn width, the caption's width and each text's advance plus margins.
// Example: drawn 90, caption hint 110, and a 52-pixel time giving 58 yield 110; a 120-pixel text
// would give 126 instead.
int fittedColumnWidth(int drawn, int caption, const QStringList& texts, const QFontMetrics& metrics,
                      int margins) {
    int width = std::max(drawn, caption);
    for (const QString& t : texts) {
        width = std::max(width, metrics.horizontalAdvance(t) + margins);
    }
    return width;
}

// ---- model ----

int MediaListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children, so any valid parent has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MediaListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColCount;
}

QVariant MediaListModel::data(const QModelIndex& index, int role) const {
    // Rows past the end answer an empty QVariant instead of reading past m_rows.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const MediaRow& r = *m_rows[size_t(index.row())];
    // The check state is answered only for the Source column, the one column that flags() makes
    // checkable.
    if (role == Qt::CheckStateRole && index.column() == ColSource) {
        return r.checked ? Qt::Checked : Qt::Unchecked;
    }
    if (role == RowOutcomeRole) {
        return int(r.outcome);
    }
    // Why a row failed or what it lost: its tool tip, and what a screen reader says of it.
    if ((role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) &&
        !r.errorText.isEmpty()) {
        return r.errorText;
    }
    // When errorText is empty, ToolTipRole falls through to the cell's display text, so the tool
    // tip shows the whole text that the delegate may elide.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    switch (index.column()) {
    case ColSource:
        return r.caption();
    case ColLength:
        return r.length;
    case ColTrimmed:
        return r.trimmedLength;
    case ColDestination:
        return r.destination;
    case ColProgress:
        return r.progress;
    default:
        return {};
    }
}

bool MediaListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role == Qt::CheckStateRole && index.isValid() && index.column() == ColSource) {
        // Any value other than Qt::Checked unchecks the row; other roles and columns are refused
        // with false.
        setChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    return false;
}

QVariant MediaListModel::headerData(int section, Qt::Orientation o, int role) const {
    static const char* captions[ColCount] = {
        QT_TR_NOOP("Source"), QT_TR_NOOP("Length"), QT_TR_NOOP("Trimmed Length"),
        QT_TR_NOOP("Destination File"), QT_TR_NOOP("Progress")};
    // Only horizontal captions exist; vertical headers and out-of-range sections get no data.
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColCount) {
        return tr(captions[section]);
    }
    return {};
}

Qt::ItemFlags MediaListModel::flags(const QModelIndex& index) const {
    // There is no ItemIsEditable, so no cell opens an editor; the check mark changes through
    // setData from the delegate, or through Space in the view.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColSource) {
        f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

void MediaListModel::appendRow(MediaRow row) {
    const int at = rowCount();
    // endInsertRows sends rowsInserted, which makes the view refit its Destination column.
    beginInsertRows({}, at, at);
    // Held by unique_ptr, so when m_rows reallocates only the pointer moves and the row's record
    // keeps its address.
    m_rows.push_back(std::make_unique<MediaRow>(std::move(row)));
    endInsertRows();
    emit listChanged();
}

void MediaListModel::removeRowAt(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    beginRemoveRows({}, row, row);
    // Erasing destroys the row and its record; a pointer that record() returned for this row must
    // not be used afterwards.
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    emit listChanged();
}

void MediaListModel::clear() {
    // A reset rather than a removal range; the view refits through modelReset.
    beginResetModel();
    m_rows.clear();
    endResetModel();
    emit listChanged();
}

TlvFilesRecord* MediaListModel::record(int i) const {
    // Null for an out-of-range index. Otherwise it points into the heap-held row and stays valid
    // until that row is removed or the model is cleared or reset.
    return i >= 0 && i < rowCount() ? &m_rows[size_t(i)]->record : nullptr;
}

bool MediaListModel::containsCaption(const QString& path) const {
    // Linear scan over full paths, compared case-sensitively.
    for (const auto& r : m_rows) {
        if (r->caption() == path) {
            return true;
        }
    }
    return false;
}

void MediaListModel::setText(int row, MediaColumn column, const QString& text) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    MediaRow& r = *m_rows[size_t(row)];
    // Ordered like MediaColumn, so `column` picks its field, and it has to lie in
    // ColSource..ColProgress. Setting ColSource rewrites the record's SourceFile, which is the
    // row's caption.
    QString* fields[ColCount] = {&r.record.SourceFile, &r.length, &r.trimmedLength, &r.destination,
                                 &r.progress};
    // Of the progress texts only the first of a conversion matters to the list file.
    const bool kept = column != ColProgress || fields[column]->isEmpty() != text.isEmpty();
    *fields[column] = text;
    emit dataChanged(index(row, column), index(row, column));
    // A progress change counts only when it fills or empties the cell. "" to "3%" emits
    // listChanged, "3%" to "4%" does not, and "4%" to "" does.
    if (kept) {
        emit listChanged();
    }
}

void MediaListModel::setOutcome(int row, RowOutcome outcome, const QString& errorText) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    MediaRow& r = *m_rows[size_t(row)];
    r.outcome = outcome;
    // Error text is kept for Failed, Missing and WithLosses and cleared for every other outcome,
    // so a row that later succeeds loses its old tool tip.
    r.errorText = outcome == RowOutcome::Failed || outcome == RowOutcome::Missing ||
                          outcome == RowOutcome::WithLosses
                      ? errorText
                      : QString();
    // The outcome's fixed text replaces the percentage shown during conversion.
    r.progress = outcomeText(outcome);
    // The whole row changes because every cell's tool tip and accessible description depend on
    // errorText.
    emit dataChanged(index(row, 0), index(row, ColCount - 1));
    emit listChanged();
}

void MediaListModel::setChecked(int row, bool checked) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    m_rows[size_t(row)]->checked = checked;
    // The range spans every column, so the view's dataChanged handler also refits Destination on
    // each check change. listChanged is emitted even when the mark was already set.
    emit dataChanged(index(row, 0), index(row, ColCount - 1), {Qt::CheckStateRole});
    emit listChanged();
}

void MediaListModel::setAllChecked(bool checked) {
    // Each row goes through setChecked, so N rows emit N dataChanged and N listChanged signals.
    for (int i = 0; i < rowCount(); ++i) {
        setChecked(i, checked);
    }
}

void MediaListModel::reverseChecks() {
    for (int i = 0; i < rowCount(); ++i) {
        // Flips each row on its own: checked, unchecked, checked becomes unchecked, checked,
        // unchecked.
        setChecked(i, !isChecked(i));
    }
}

void MediaListModel::recordChanged(int row) {
    if (row >= 0 && row < rowCount()) {
        // For edits made in place through the pointer from record(), which the model cannot see
        // otherwise.
        emit dataChanged(index(row, 0), index(row, ColCount - 1));
        emit listChanged();
    }
}

QList<ListEntry> MediaListModel::entries() const {
    QList<ListEntry> out;
    for (const auto& r : m_rows) {
        // Slices the row down to its ListEntry part, dropping the progress text.
        ListEntry e = *r;
        // A row counts as converting when it has no outcome yet but shows a progress text. Outcome
        // None with "42%" gives true; outcome Failed gives false.
        e.converting = r->outcome == RowOutcome::None && !r->progress.isEmpty();
        out.append(std::move(e));
    }
    return out;
}

void MediaListModel::setEntries(const QList<ListEntry>& entries) {
    beginResetModel();
    m_rows.clear();
    for (const ListEntry& e : entries) {
        auto r = std::make_unique<MediaRow>();
        // Assigns through a base reference, so only the ListEntry part of the new row is filled
        // from e.
        static_cast<ListEntry&>(*r) = e;
        // Progress is rebuilt from the outcome alone, so a percentage shown while converting is
        // not restored.
        r->progress = outcomeText(e.outcome);
        m_rows.push_back(std::move(r));
    }
    endResetModel();
    emit listChanged();
}

QList<int> MediaListModel::checkedRows() const {
    QList<int> rows;
    // Indices come out in ascending order.
    for (int i = 0; i < rowCount(); ++i) {
        if (m_rows[size_t(i)]->checked) {
            rows << i;
        }
    }
    return rows;
}

// ---- delegate ----

QColor rowTint(int skinIndex) {
    static const char* tints[] = {"#E2E6F6", "#ECECEC", "#F8F2E0", "#F6E6F1",
                                  "#F7E1E1", "#E2F7E1", "#E1F0F7"};
    // Valid skin indices pick from the seven-entry table; anything else gets a fixed fallback
    // colour.
    return skinIndex >= 0 && skinIndex < 7 ? QColor(QLatin1String(tints[skinIndex]))
                                           : QColor(0xEB, 0xEB, 0xEB);
}

QColor failedTint() {
    return QColor(0xF8, 0xD4, 0xD4);
}

QColor lossTint() {
    return QColor(0xFB, 0xEB, 0xC4);
}

void MediaListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // Null when the delegate paints for a widget other than a QTreeView; the row is then drawn as
    // unfocused.
    const auto* view = qobject_cast<const QTreeView*>(option.widget);
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = view && view->hasFocus();
    const bool first = index.column() == 0;
    const bool last = index.column() == index.model()->columnCount() - 1;

    // The fill of the first and last cells stops one pixel short of the row's outer edges.
    QRect fill = option.rect;
    if (first) {
        fill.setLeft(fill.left() + 1);
    }
    if (last) {
        fill.setRight(fill.right() - 1);
    }
    // Odd rows (1, 3, 5 …) take the current skin's tint and even rows white. Selection overrides
    // both, in a stronger colour while the view has focus.
    QColor background = index.row() % 2 ? rowTint(currentSkin()) : QColor(Qt::white);
    if (selected) {
        background = focused ? QColor(0xB9, 0xCC, 0xEC) : QColor(0xE5, 0xEC, 0xF8);
    }
    const int outcome = index.data(RowOutcomeRole).toInt();
    // Only the Progress cell of a Failed or WithLosses row gets an inner tint, inset one pixel
    // inside the background.
    const bool tinted = index.column() == ColProgress && (outcome == int(RowOutcome::Failed) ||
                                                          outcome == int(RowOutcome::WithLosses));
    // save/restore keeps pen changes from leaking into the next cell painted with the same
    // painter.
    p->save();
    p->fillRect(fill, background);
    if (tinted) {
        p->fillRect(fill.adjusted(1, 1, -1, -1),
                    outcome == int(RowOutcome::Failed) ? failedTint() : lossTint());
    }

    QRect textRect = option.rect;
    if (first) {
        const QRect r = option.rect;
        p->setPen(QPen(Qt::black, 2));
        // A 12-pixel-wide box, 2 pixels in from the cell's left, top and bottom. It lies inside
        // the 17-pixel hit area in editorEvent and ends before the text at left+18.
        p->drawRect(
            QRect(QPoint(r.left() + 2, r.top() + 2), QPoint(r.left() + 14, r.bottom() - 2)));
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) {
            const QPoint tick[] = {QPoint(r.left() + 4, r.top() + 6),
                                   QPoint(r.left() + 6, r.top() + 11),
                                   QPoint(r.left() + 11, r.top() + 5)};
            p->drawPolyline(tick, 3);
        }
        textRect.setLeft(r.left() + 18);
    }
    // CellTextMargins is split evenly, 3 pixels each side, matching the margins fittedColumnWidth
    // adds.
    textRect.adjust(CellTextMargins / 2, 0, -CellTextMargins / 2, 0);
    // A tinted Progress cell takes the skin's text colour; every other cell is drawn in black.
    p->setPen(tinted ? skinColors(currentSkin()).text : QColor(Qt::black));
    const QString whole = index.data(Qt::DisplayRole).toString();
    // Shortened in the middle (the whole text is the tool tip); a path keeps its file name.
    const QString text = index.column() == ColSource
                             ? elidedPath(whole, option.fontMetrics, textRect.width())
                             : middleElided(whole, option.fontMetrics, textRect.width());
    // Not clipped to the cell's height: an underscore may reach below the font's descent.
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                text);

    if (selected) {
        p->setPen(QPen(focused ? QColor(0x7A, 0xA0, 0xDA) : QColor(0x98, 0xB5, 0xE2), 1));
        // Top and bottom lines go on every cell and side lines only on the first and last, so a
        // selected row reads as one framed box. Shrinking by one pixel keeps the right and bottom
        // lines inside the cell.
        const QRect r = option.rect.adjusted(0, 0, -1, -1);
        p->drawLine(r.topLeft(), r.topRight());
        p->drawLine(r.bottomLeft(), r.bottomRight());
        if (first) {
            p->drawLine(r.topLeft(), r.bottomLeft());
        }
        if (last) {
            p->drawLine(r.topRight(), r.bottomRight());
        }
    }
    p->restore();
}

bool MediaListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    // A click on the drawn check box toggles the row.
    if (index.column() == ColSource && event->type() == QEvent::MouseButtonRelease) {
        const auto* me = static_cast<QMouseEvent*>(event);
        // The hit area is the cell's first 17 pixels over its full height, which covers the box
        // drawn from left+2 to left+14.
        const QRect box(option.rect.left(), option.rect.top(), 17, option.rect.height());
        if (me->button() == Qt::LeftButton && box.contains(me->position().toPoint())) {
            const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            // Returning setData's result, true for this column, marks the release as handled.
            return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
    }
    return false;
}

QSize MediaListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // Room for the 12-pixel check box with its 2-pixel margins, and for the font's full height
    // (an underscore included) clear of the selection's lines.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Example: a font 15 pixels high gives max(base hint, 18, 23) = 23.
    size.setHeight(std::max({size.height(), 18, option.fontMetrics.height() + 8}));
    return size;
}

// ---- view ----

TlvFiles::TlvFiles(QWidget* parent) : QTreeView(parent), m_model(new MediaListModel(this)) {
    setObjectName(QStringLiteral("lvFiles"));
    // The model is parented to the view, which therefore owns it.
    setModel(m_model);
    setItemDelegate(new MediaListDelegate(this));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // With single selection, selectedRow()'s first selected row is the only one.
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Without edit triggers no cell editor opens; checks change through the delegate's click or
    // Space.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setAllColumnsShowFocus(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setupColumns();
    // The Destination column grows to the longest name it shows.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                // Refits only when the changed range covers Destination. setChecked and setOutcome
                // span the whole row, so they refit too.
                if (from.column() <= ColDestination && to.column() >= ColDestination) {
                    fitDestinationColumn();
                }
            });
    // Inserting, removing and resetting rows each change the set of names, so each refits.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TlvFiles::fitDestinationColumn);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TlvFiles::fitDestinationColumn);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TlvFiles::fitDestinationColumn);
}

void TlvFiles::fitDestinationColumn() {
    QStringList names;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // row() has no bounds check; the loop keeps the index under rowCount().
        names << m_model->row(row).destination;
    }
    // Recomputed from all rows each time, so the column narrows again when the longest name goes,
    // though never below its drawn width or caption.
    setColumnWidth(ColDestination, fittedColumnWidth(DrawnColumnWidths[ColDestination],
                                                     header()->sectionSizeHint(ColDestination),
                                                     names, fontMetrics(), CellTextMargins));
}

void TlvFiles::setupColumns() {
    // The widths drawn for the default font; a column grows to its caption and to the widest
    // text it holds (a time, a row's outcome). The Source takes the room the others leave.
    const QString time = QStringLiteral("00:00:00");
    QStringList outcomes;
    for (RowOutcome o : {RowOutcome::Finished, RowOutcome::Failed, RowOutcome::Stopped,
                         RowOutcome::NotConverted, RowOutcome::Missing, RowOutcome::WithLosses}) {
        outcomes << outcomeText(o);
    }
    // Sample texts per column: Length and Trimmed fit a time, Progress the longest outcome text,
    // while Source and Destination get none here.
    const QStringList widest[ColCount] = {{}, {time}, {time}, {}, outcomes};
    QHeaderView* h = header();
    h->setStretchLastSection(false);
    h->setSectionsMovable(false);
    // Polished first, so sectionSizeHint reflects the header's final style and font.
    h->ensurePolished();
    for (int c = 0; c < ColCount; ++c) {
        setColumnWidth(c, fittedColumnWidth(DrawnColumnWidths[c], h->sectionSizeHint(c), widest[c],
                                            fontMetrics(), CellTextMargins));
    }
    // Refitting after the loop replaces Destination's generic width with one sized to the names
    // present.
    fitDestinationColumn();
    // The Source keeps room for its caption; a narrower list scrolls.
    h->setMinimumSectionSize(h->sectionSizeHint(ColSource));
    h->setSectionResizeMode(ColSource, QHeaderView::Stretch);
}

void TlvFiles::changeEvent(QEvent* event) {
    QTreeView::changeEvent(event);
    // Both events change text widths, so all widths, the Source stretch and the minimum section
    // size are set again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        setupColumns();
    }
}

int TlvFiles::selectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    // -1 when nothing is selected.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TlvFiles::selectRow(int row) {
    if (row < 0 || row >= m_model->rowCount()) {
        // Any out-of-range row, -1 included, clears the selection.
        clearSelection();
        return;
    }
    const QModelIndex i = m_model->index(row, 0);
    // Setting the current index as well lets arrow keys continue from this row.
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect |
                                             QItemSelectionModel::Rows);
}

void TlvFiles::mousePressEvent(QMouseEvent* event) {
    // The base class runs first, so the clicked row is selected before the menu request goes out.
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::RightButton) {
        emit contextMenuAt(event->globalPosition().toPoint());
    }
}

void TlvFiles::contextMenuEvent(QContextMenuEvent* event) {
    // The right button's press already asked for the menu; the Menu key asks here.
    if (event->reason() != QContextMenuEvent::Mouse) {
        emit contextMenuAt(keyboardMenuPoint());
    }
    // Accepted in both cases, so the event does not reach the parent widget.
    event->accept();
}

QPoint TlvFiles::keyboardMenuPoint() const {
    const int row = selectedRow();
    const QRect r = row >= 0 ? visualRect(m_model->index(row, 0)) : QRect();
    // The anchor is 8 pixels right of the selected row's bottom-left corner, or (8, 8) in the
    // viewport without a valid row rect. It is mapped to global coordinates for the signal.
    const QPoint at = r.isValid() ? r.bottomLeft() + QPoint(8, 0) : QPoint(8, 8);
    return viewport()->mapToGlobal(at);
}

void TlvFiles::keyPressEvent(QKeyEvent* event) {
    // Modifiers must equal Shift alone; Ctrl+Shift+F10, for instance, goes to the base class.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        emit contextMenuAt(keyboardMenuPoint());
        return;
    }
    // Space toggles the selected row's check and is not passed on; without a selection it goes to
    // the base class.
    if (event->key() == Qt::Key_Space && selectedRow() >= 0) {
        const int row = selectedRow();
        m_model->setChecked(row, !m_model->isChecked(row));
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TlvFiles::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag carrying URLs is accepted here; non-file URLs are filtered out only at the drop.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TlvFiles::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TlvFiles::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Non-local URLs are skipped silently.
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    // A drop with no local file stays unaccepted, and no signal goes out.
    if (!paths.isEmpty()) {
        event->acceptProposedAction();
        emit filesDropped(paths);
    }
}

QString addDialogFilter() {
    static const char* entries[][2] = {
        {QT_TRANSLATE_NOOP("quarn::MediaList", "All Supported Video Formats"),
         "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.3G2;*.M4V;*.MP4;*.MPG;*.MPEG;"
         "*.DAT;*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.SWF;"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "All Supported Audio Formats"),
         "*.MP3;*.AAC;*.WAV;*.WMA;*.OGG;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;*.APE;"
         "*.OFR;*.OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS;"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "AVI files (*.avi)"), "*.avi"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "MPEG4 files (*.mp4)"), "*.mp4"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "MPEG files (*.mpg,*.mpeg)"), "*.mpg;*.mpeg"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "3GP files (*.3gp,*.3g2)"), "*.3gp;*.3g2"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Itunes Video files (*.m4v)"), "*.m4v"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Windows Media files (*.wmv,*.asf)"), "*.wmv;*.asf"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Real Media files (*.rm,*.rmvb)"), "*.rm;*.rmvb"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Video CD files (*.dat)"), "*.dat"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Quick Time files (*.mov)"), "*.mov"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Flash Video files (*.flv)"), "*.flv"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Matroska Video files (*.mkv)"), "*.mkv"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "MJPEG Video files (*.mjpg,*.mjpeg)"),
         "*.mjpg;*.mjpeg"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Animated GIF files (*.gif)"), "*.gif"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "H.264/MPEG4 AVC Video files (*.mts,*.m2ts)"),
         "*.mts;*.m2ts"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "DVD video object files (*.vob)"), "*.vob"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "MPEG-1 Video files (*.mpv)"), "*.mpv"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Video Transport Stream files (*.ts)"), "*.ts"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "TP Video files (*.tp)"), "*.tp"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Maceomeida Flash files (*.swf)"), "*.swf"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "MP3 Audio files (*.mp3)"), "*.mp3"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Advanced Audio Coding files (*.aac)"), "*.aac"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Monkey's Audio files (*.ape)"), "*.ape"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Ogg Vorbis Audio files (*.ogg)"), "*.ogg"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Windows Media Audio files (*.wma)"), "*.wma"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "MusePack Audio files (*.mpc)"), "*.mpc"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "MPEG Audio files (*.mpa)"), "*.mpa"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "MPEG-4 Audio files (*.m4a)"), "*.m4a"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Matroska Audio files (*.mka)"), "*.mka"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "DTS Audio files (*.dts)"), "*.dts"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Audio Codec 3 files (*.ac3)"), "*.ac3"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Speex Audio files (*.spx)"), "*.spx"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "Real Audio files (*.ra,*.ram)"), "*.ra;*.ram"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "MPEG Layer II Compressed Audio files (*.mp2)"),
         "*.mp2"},
        {QT_TRANSLATE_NOOP("quarn::MediaList", "All files (*.*)"), "*"},
    };
    QStringList filters;
    for (const auto& e : entries) {
        // Splitting skips empty parts because each group ends with a trailing ';'.
        // removeDuplicates then drops repeated patterns such as the second *.OGG in the audio
        // group.
        QStringList patterns =
            QString::fromLatin1(e[1]).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        patterns.removeDuplicates();
#ifndef Q_OS_WIN
        // File names are case-sensitive here: offer both spellings of each extension.
        for (const QString& pattern : QStringList(patterns)) {
            const QString other = pattern.isUpper() ? pattern.toLower() : pattern.toUpper();
            if (!patterns.contains(other)) {
                patterns << other;
            }
        }
#endif
        // Each filter reads "Name (p1 p2 …)", and the filters are joined with ";;" as QFileDialog
        // expects. Example: "*.mpg;*.mpeg" becomes "*.mpg *.mpeg *.MPG *.MPEG" off Windows.
        filters << QStringLiteral("%1 (%2)").arg(
            QCoreApplication::translate("quarn::MediaList", e[0]), patterns.join(' '));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace quarn
