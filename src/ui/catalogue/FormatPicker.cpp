/*
 * Shows the chosen output profile in a read-only field with a drop button, and opens a list of
 * categories and their profiles upward over the field. The list is a child of the top-level
 * window, not of the picker, so it can extend beyond the picker's bounds. Each row carries a
 * TItemInfo under Qt::UserRole. rebuild fills the list from the category table and the stored
 * collapse flags, toggleCategory inserts or removes a category's profile rows, and saveState
 * writes the flags back. Mouse and key input from the field, the button and the list all funnel
 * into the picker. chooseProfile tells the ProfileStore, sets the field and emits profileChosen.
 */
#include "ui/catalogue/FormatPicker.h"

#include "catalogue/CategoryTable.h"
#include "catalogue/ProfileStore.h"
#include "core/AppSettings.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace quarn {

namespace {

// Each category's collapsed flag is stored in this section, keyed by the category number.
const QString LstFormatSection = QStringLiteral("lstformat");

// These are height caps in pixels: rebuild uses the first and sizeAndPlace the second. Below the
// cap, the height is the rows plus one extra row.
constexpr int ListHeightAtBuild = 362;
constexpr int ListHeightAtOpen = 386;

// The walk goes up through the parents, so a press on a child of these controls, such as the
// list's viewport or scroll bar, also counts. Names are compared case-insensitively.
bool isPickerControl(const QObject* object) {
    static const QString names[] = {QStringLiteral("lst1"), QStringLiteral("imgbtn1"),
                                    QStringLiteral("edt1")};
    for (const QObject* o = object; o; o = o->parent()) {
        for (const QString& n : names) {
            if (o->objectName().compare(n, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// The keypad flag is stripped first. Alt+Down opens the list, and so do F4 and Space with no
// modifier. Shift+F4 does not.
bool keyOpensList(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Down && mods == Qt::AltModifier) ||
           (key.key() == Qt::Key_F4 && mods == Qt::NoModifier) ||
           (key.key() == Qt::Key_Space && mods == Qt::NoModifier);
}

// Only Shift and the keypad flag are tolerated; Qt delivers Shift+Tab as Key_Backtab with Shift
// held. With Ctrl or Alt held the result is None, so the list's own key handling runs.
PickerKey pickerKeyAction(const QKeyEvent& key) {
    if (key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        return PickerKey::None;
    }
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return PickerKey::Choose;
    case Qt::Key_Right:
    case Qt::Key_Plus:
        return PickerKey::Expand;
    case Qt::Key_Left:
    case Qt::Key_Minus:
        return PickerKey::Collapse;
    case Qt::Key_Escape:
        return PickerKey::Close;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return PickerKey::Leave;
    default:
        return PickerKey::None;
    }
}

// This name is used when the settings hold no format name.
const QString FormatPicker::DefaultFormatName =
    QStringLiteral("Apple iPod Video MPEG-4 Movie (*.mp4)");

// ------------------------------------------------------------------------------- the memo

ProfileMemo::ProfileMemo(QWidget* parent) : QLineEdit(parent) {
    // isPickerControl matches this name, so presses on the field do not close an open list.
    setObjectName(QStringLiteral("edt1"));
    setReadOnly(true);
    // Reached by Tab; the keys that open the list are the picker's (keyOpensList).
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Output Format"));
    setCursor(Qt::ArrowCursor);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text sits 4 pixels right of and 2 pixels below the client area's corner.
    setTextMargins(4, 2, 0, 0);
    paintPickerBackground(this, "QLineEdit");
}

// No mouse handler calls the base class, so the field never moves its cursor or selects text. A
// left press only emits clicked.
void ProfileMemo::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit clicked();
    }
    event->accept();
}

// Qt sends press, release and then double-click, so a double click runs memoClicked first and then
// memoDoubleClicked on the list that the first click opened.
void ProfileMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
    }
    event->accept();
}

void ProfileMemo::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void ProfileMemo::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

// ------------------------------------------------------------------------------- the list

ProfileList::ProfileList(FormatPicker* picker, QWidget* parent)
    : QListWidget(parent), m_picker(picker) {
    setObjectName(QStringLiteral("lst1"));
    // Tracking delivers mouseMoveEvent with no button held, which lets the current row follow the
    // pointer.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::Box);
    paintPickerBackground(this, "QListView");
}

void ProfileList::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int row = indexAt(pos).row();
    event->accept();
    // Presses with other buttons and presses below the last row are swallowed without effect.
    if (event->button() != Qt::LeftButton || row < 0) {
        return; // below the last row nothing happens
    }
    setCurrentRow(row);
    m_picker->listPressed(row, pos.x());
}

void ProfileList::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A click may have expanded or collapsed a category.
    if (isVisible()) {
        // Resizing after a click keeps the list's bottom edge on the field when a category has
        // gained or lost rows.
        m_picker->sizeAndPlace();
    }
}

void ProfileList::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = indexAt(event->position().toPoint()).row();
    event->accept();
    if (event->button() == Qt::LeftButton && row >= 0) {
        m_picker->listDoubleClicked(row);
    }
}

void ProfileList::keyPressEvent(QKeyEvent* event) {
    const PickerKey action = pickerKeyAction(*event);
    if (action == PickerKey::None) {
        QListWidget::keyPressEvent(event); // Up, Down, Page Up/Down, Home, End
        return;
    }
    event->accept();
    m_picker->pickerKey(action, currentRow());
}

bool ProfileList::focusNextPrevChild(bool) {
    // Returning false stops Qt from moving focus on Tab, so Tab reaches keyPressEvent and is
    // turned into PickerKey::Leave.
    return false; // Tab is a key of the list (it closes it)
}

void ProfileList::mouseMoveEvent(QMouseEvent* event) {
    const int row = indexAt(event->position().toPoint()).row();
    if (row >= 0 && row != currentRow()) {
        setCurrentRow(row);
    }
    event->accept();
}

// ------------------------------------------------------------------------------- the picker

FormatPicker::FormatPicker(QWidget* parent, ProfileStore& profiles, Edition edition)
    : QWidget(parent), m_profiles(profiles), m_edition(edition) {
    m_memo = new ProfileMemo(this);
    m_memo->setMinimumHeight(21);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("imgbtn1"));
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::StrongFocus);
    m_button->setToolTip(tr("Show the output formats"));
    m_button->setAccessibleName(m_button->toolTip());
    m_button->setFixedWidth(19);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_memo, 1);
    layout->addWidget(m_button);

    // showList reparents the list if the picker's window has changed since it was built.
    m_list = new ProfileList(this, window());
    m_list->setAccessibleName(tr("Output formats"));
    m_list->setItemDelegate(new ProfileRowDelegate(m_edition, m_list));
    m_list->hide();

    connect(m_memo, &ProfileMemo::clicked, this, &FormatPicker::memoClicked);
    connect(m_memo, &ProfileMemo::doubleClicked, this, &FormatPicker::memoDoubleClicked);
    connect(m_button, &QToolButton::clicked, this, &FormatPicker::dropButtonClicked);
    connect(m_memo, &QLineEdit::textChanged, this, &FormatPicker::memoTextChanged);
    // The list hides whenever the application stops being active.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive) {
                    hideList();
                }
            });
    // This filter sees key presses on the field and button and left presses anywhere in the
    // application.
    qApp->installEventFilter(this);
}

FormatPicker::~FormatPicker() {
    qApp->removeEventFilter(this);
    // The list lives in the window, not in the picker.
    delete m_list.data();
}

TItemInfo FormatPicker::rowInfo(int row) const {
    const QListWidgetItem* item = m_list->item(row);
    // A row that does not exist, such as -1 when nothing is current, yields a default-constructed
    // TItemInfo.
    return item ? item->data(Qt::UserRole).value<TItemInfo>() : TItemInfo{};
}

QString FormatPicker::storedFormatName() const {
    return m_profiles.settings().readString(settings::Section, settings::FormatName,
                                            DefaultFormatName);
}

void FormatPicker::appendRow(const QString& text, const TItemInfo& info) {
    insertRow(m_list->count(), text, info);
}

void FormatPicker::insertRow(int at, const QString& text, const TItemInfo& info) {
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, QVariant::fromValue(info));
    m_list->insertItem(at, item);
}

// The search covers only the rows now in the list, so a profile under a collapsed category gives
// -1. It returns the first case-insensitive match of the trimmed name.
int FormatPicker::rowOfName(const QString& name) const {
    const QString wanted = name.trimmed();
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->text().compare(wanted, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

void FormatPicker::rebuild() {
    // The name tables are emptied first, so a category with fewer profiles than before keeps no
    // stale names.
    for (auto& category : m_profileNames) {
        category.fill(QString());
    }
    m_list->hide();
    m_list->clear();

    const IniFile& ini = m_profiles.settings();
    for (const CategoryEntry& category : categoryTable(m_edition)) {
        TItemInfo info;
        info.IsCategory = true;
        info.Code = category.number;
        // A category that has no stored flag starts collapsed.
        info.Collapsed = ini.readBool(LstFormatSection, QString::number(category.number), true);
        appendRow(QString::fromUtf8(category.name), info);
        auto& names = m_profileNames[static_cast<size_t>(category.number)];
        // At most names.size() profiles are kept per category; any further entries in the table
        // are dropped.
        for (size_t i = 0; i < category.profiles.size() && i < names.size(); ++i) {
            names[i] = QString::fromUtf8(category.profiles[i]);
        }
        if (!info.Collapsed) {
            for (size_t i = 0; i < MaxProfilesPerCategory; ++i) {
                if (!names[i].isEmpty()) {
                    appendRow(names[i], {true, false, false,
                                         profileCode(category.number, static_cast<int>(i))});
                }
            }
        }
    }

    const int row = rowHeightFor(m_list->fontMetrics(), ProfileRowHeight);
    const int need = m_list->count() * row;
    // For example, with 20-pixel rows: 10 rows need 200, so the height is 220; 25 rows need 500,
    // over 362, so the height is 362.
    const int height = need > ListHeightAtBuild ? ListHeightAtBuild : need + row;
    const QPoint memoPos = memoTopLeftInWindow();
    m_list->setGeometry(memoPos.x(), memoPos.y() - height, m_memo->width(), height);

    m_currentCode = settings::formatCode(ini);
    m_currentName = storedFormatName();
    m_memo->setText(m_currentName);
    m_list->setCurrentRow(rowOfName(m_memo->text()));
    // A stored name that is not visible leaves no row selected.
    if (m_list->currentRow() < 0) {
        m_list->clearSelection();
    }
}

void FormatPicker::saveState() {
    IniFile& ini = m_profiles.settings();
    // Category rows are never removed from the list, so every category's flag is written.
    for (int i = 0; i < m_list->count(); ++i) {
        const TItemInfo info = rowInfo(i);
        if (info.IsCategory) {
            ini.writeBool(LstFormatSection, QString::number(info.Code), info.Collapsed);
        }
    }
}

void FormatPicker::hideList() {
    if (m_list) {
        m_list->hide();
    }
}

void FormatPicker::showList() {
    // The window can differ from the one at construction, so the list is moved to the current
    // window before showing.
    if (m_list->parentWidget() != window()) {
        m_list->setParent(window());
    }
    m_list->show();
    m_list->raise();
}

void FormatPicker::dropButtonClicked() {
    if (m_list->isVisible()) {
        m_list->hide();
        return;
    }
    // The field is reset to the stored name before the list opens, and the current row follows
    // that name.
    m_memo->setText(storedFormatName());
    m_list->setCurrentRow(rowOfName(m_memo->text()));
    showList();
    m_list->setFocus();
    sizeAndPlace();
}

void FormatPicker::memoClicked() {
    if (m_list->isVisible()) {
        m_list->hide();
        return;
    }
    const int row = rowOfName(storedFormatName());
    m_list->setCurrentRow(row);
    showList();
    sizeAndPlace();
    // The pointer is moved onto the current profile, so hover tracking starts there instead of
    // moving the selection to wherever the mouse happened to be.
    if (row >= 0) {
        // The hover highlight starts on the current profile.
        m_list->scrollToItem(m_list->item(row));
        const QRect r = m_list->visualItemRect(m_list->item(row));
        QCursor::setPos(m_list->viewport()->mapToGlobal(r.center()));
    }
    m_list->setFocus();
}

void FormatPicker::memoDoubleClicked() {
    if (m_list->isVisible()) {
        m_list->hide();
        return;
    }
    // Unlike the button and the single click, this path does not call sizeAndPlace.
    m_memo->setText(storedFormatName());
    m_list->setCurrentRow(rowOfName(m_memo->text()));
    showList();
    m_list->setFocus();
}

QPoint FormatPicker::memoTopLeftInWindow() const {
    QWidget* top = m_list->parentWidget() ? m_list->parentWidget() : window();
    return m_memo->mapTo(top, QPoint(0, 0));
}

void FormatPicker::sizeAndPlace() {
    const int row = rowHeightFor(m_list->fontMetrics(), ProfileRowHeight);
    const int need = m_list->count() * row;
    // For example, with 20-pixel rows: 30 rows need 600, so the height is 386; 5 rows need 100, so
    // the height is 120.
    const int height = need > ListHeightAtOpen ? ListHeightAtOpen : need + row;
    // The list's bottom edge sits on the memo's top edge: it opens upwards.
    const QPoint memoPos = memoTopLeftInWindow();
    m_list->setGeometry(memoPos.x(), memoPos.y() - height, m_memo->width(), height);
}

void FormatPicker::pickerKey(PickerKey action, int row) {
    const TItemInfo info = rowInfo(row);
    switch (action) {
    case PickerKey::Choose:
        if (info.IsProfile) {
            chooseProfile(row);
            return;
        }
        if (info.IsCategory) {
            toggleCategory(row);
        }
        break;
    case PickerKey::Expand:
        if (info.IsCategory && info.Collapsed) {
            toggleCategory(row);
        }
        break;
    case PickerKey::Collapse:
        if (info.IsProfile) {
            // From a profile to its category, as in a tree.
            int category = row;
            // Walks up to the nearest category row. For example, in [cat, p, p, cat, p], row 4
            // goes to row 3.
            while (category > 0 && !rowInfo(category).IsCategory) {
                --category;
            }
            m_list->setCurrentRow(category);
        } else if (info.IsCategory && !info.Collapsed) {
            toggleCategory(row);
        }
        break;
    case PickerKey::Close:
    case PickerKey::Leave:
        closeListToMemo();
        return;
    case PickerKey::None:
        return;
    }
    // After a toggle or a move to a category, the list is resized and the current row scrolled
    // into view. Choose on a profile and Close or Leave return before reaching this.
    if (m_list->isVisible()) {
        sizeAndPlace();
        m_list->scrollToItem(m_list->currentItem());
    }
}

void FormatPicker::closeListToMemo() {
    const bool hadFocus = m_list->hasFocus();
    m_list->hide();
    // Focus goes back to the field only if the list held it, so a close caused by a click
    // elsewhere leaves focus where the click put it.
    if (hadFocus) {
        m_memo->setFocus(Qt::OtherFocusReason);
    }
}

void FormatPicker::listPressed(int row, int x) {
    const TItemInfo info = rowInfo(row);
    // Only a press left of ExpanderColumnWidth toggles a category. A press elsewhere on a category
    // row just makes it current.
    if (info.IsCategory && x < ExpanderColumnWidth) {
        toggleCategory(row);
    } else if (info.IsProfile) {
        chooseProfile(row);
    }
}

void FormatPicker::listDoubleClicked(int row) {
    if (rowInfo(row).IsCategory) {
        toggleCategory(row);
        if (m_list->isVisible()) {
            sizeAndPlace();
        }
    }
}

void FormatPicker::toggleCategory(int row) {
    QListWidgetItem* item = m_list->item(row);
    TItemInfo info = rowInfo(row);
    if (info.Collapsed) {
        const auto& names = m_profileNames[static_cast<size_t>(info.Code)];
        int at = row + 1;
        // Non-empty names are inserted in their table order directly below the category row.
        for (int pos = 0; pos < MaxProfilesPerCategory; ++pos) {
            if (!names[static_cast<size_t>(pos)].isEmpty()) {
                insertRow(at++, names[static_cast<size_t>(pos)],
                          {true, false, false, profileCode(info.Code, pos)});
            }
        }
        info.Collapsed = false;
    } else {
        // Collapsing deletes rows up to the next category or the end of the list.
        while (row + 1 < m_list->count() && !rowInfo(row + 1).IsCategory) {
            delete m_list->takeItem(row + 1);
        }
        info.Collapsed = true;
    }
    item->setData(Qt::UserRole, QVariant::fromValue(info));
    m_list->setCurrentRow(row);
}

void FormatPicker::chooseProfile(int row) {
    const QString name = m_list->item(row)->text();
    const int code = rowInfo(row).Code;
    // The store is told first; the memo text is changed after m_currentCode is updated.
    m_profiles.choose(code, name);
    // The code is current before the memo's text changes, so the editor loads this profile.
    m_currentName = name;
    m_currentCode = code;
    closeListToMemo();
    m_memo->setText(name);
    emit profileChosen(code, name);
}

bool FormatPicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == m_memo || watched == m_button) &&
        keyOpensList(*static_cast<QKeyEvent*>(event))) {
        if (!m_list->isVisible()) {
            memoDoubleClicked(); // opens on the current profile and gives the list the focus
            if (m_list->currentRow() < 0 && m_list->count() > 0) {
                m_list->setCurrentRow(0); // no profile stored: the keys start at the top
            }
            m_list->scrollToItem(m_list->currentItem());
        }
        // A key that opens the list is consumed even when the list is already open, so the field
        // and button never handle it.
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && m_list && m_list->isVisible() &&
        watched->isWidgetType()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The list hides, but the press is not consumed and still reaches the widget it was aimed
        // at.
        if (mouse->button() == Qt::LeftButton && !isPickerControl(watched)) {
            m_list->hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quarn
