// The output profile picker of the main window: a read-only one-line memo `edt1` showing the
// current profile's name, a drop button `imgbtn1` at its right end, and the owner-drawn list
// `lst1` that opens upwards over the window with the edition's categories and, under each
// expanded category, its profiles. Choosing a profile stores FormatName and FormatCode in the
// settings file and changes the memo's text; the main window reloads the parameter editor on
// memoTextChanged. Which categories are expanded lives in the rows and reaches the section
// "lstformat" of the settings file only through saveState().
//
// The list is a child of the top-level window (so it can cover the controls above the memo);
// the picker moves it there when it opens. An event filter on qApp closes it on a left-button
// press anywhere outside the list, the memo and the drop button, and it closes when the
// application loses activation. UI thread only.
#pragma once

#include "core/GlobalObject.h"
#include "ui/widgets/ItemDelegates.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <array>

namespace quarn {

class FormatPicker;
class ProfileStore;

// What a key does in the open list.
enum class PickerKey {
    None,     // the list's own handling: Up, Down, Page Up/Down, Home, End
    Choose,   // Return, Enter, Space: a profile is chosen as a click chooses it; a category
              // expands or collapses
    Expand,   // Right, +: a collapsed category expands
    Collapse, // Left, -: an expanded category collapses; on a profile, to its category
    Close,    // Escape: the list closes, nothing chosen
    Leave,    // Tab, Shift+Tab: the same
};
PickerKey pickerKeyAction(const QKeyEvent& key);
// Alt+Down, F4 and Space open the list from the memo or the drop button.
bool keyOpensList(const QKeyEvent& key);

// The memo: read-only, arrow cursor, no caret, no selection; clicks are the picker's.
class ProfileMemo : public QLineEdit {
    Q_OBJECT
public:
    explicit ProfileMemo(QWidget* parent);

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The list `lst1`: hover selects, presses and double-clicks go to the picker.
class ProfileList : public QListWidget {
    Q_OBJECT
public:
    ProfileList(FormatPicker* picker, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    FormatPicker* m_picker;
};

class FormatPicker : public QWidget {
    Q_OBJECT
public:
    // `parent` is the frame of the "Output Format:" row; the list goes to parent's window.
    FormatPicker(QWidget* parent, ProfileStore& profiles, Edition edition);
    ~FormatPicker() override;

    // The default memo text when the settings hold no FormatName.
    static const QString DefaultFormatName;

    // Builds the list from scratch (each showing of the main window, after the settings were
    // read): categories with their stored collapse state, the memo text from the stored
    // FormatName, the current code from the stored FormatCode.
    void rebuild();
    // Writes every category's collapse state to "lstformat" (when the main window closes).
    // Raises IniWriteError when the settings file cannot be written.
    void saveState();

    // The main window's CurrentFormatCode / CurrentFormatName.
    int currentFormatCode() const { return m_currentCode; }
    QString currentFormatName() const { return m_currentName; }

    // The three openers (also reachable by clicking the controls).
    void dropButtonClicked();
    void memoClicked();
    void memoDoubleClicked();
    void hideList();

    // The controls, for layout and tests.
    QLineEdit* memo() const { return m_memo; }
    QToolButton* dropButton() const { return m_button; }
    QListWidget* list() const { return m_list; }

    // Row access for the list's events (row indexes of `lst1`).
    TItemInfo rowInfo(int row) const;

signals:
    // The memo's text changed (rebuild or a chosen profile): reload the editor.
    void memoTextChanged(const QString& text);
    // A profile row was pressed; FormatName/FormatCode are stored already.
    void profileChosen(int code, const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ProfileList;

    void listPressed(int row, int x);
    void listDoubleClicked(int row);
    void pickerKey(PickerKey action, int row);
    void closeListToMemo();
    void toggleCategory(int row);
    void chooseProfile(int row);
    void appendRow(const QString& text, const TItemInfo& info);
    void insertRow(int at, const QString& text, const TItemInfo& info);
    int rowOfName(const QString& name) const;
    QString storedFormatName() const;
    void showList();
    void sizeAndPlace();
    QPoint memoTopLeftInWindow() const;

    ProfileStore& m_profiles;
    Edition m_edition;
    ProfileMemo* m_memo = nullptr;
    QToolButton* m_button = nullptr;
    QPointer<ProfileList> m_list;
    // Profile names by category number and position; empty where no profile is.
    std::array<std::array<QString, 51>, 51> m_profileNames;
    int m_currentCode = 1;
    QString m_currentName;
};

} // namespace quarn
