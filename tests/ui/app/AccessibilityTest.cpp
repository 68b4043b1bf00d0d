// Every window of the program, swept: each control that takes the focus has a name a screen
// reader can say and shows the focus under each skin, no label hides its text behind a name,
// and no two controls of a window share an Alt+letter.
#include "EveryWindow.h"
#include "ui/effects/WinWaterMark.h"
#include "ui/widgets/Desktop.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace quarn {
namespace {

QString describe(const QWidget* w) {
    return QStringLiteral("%1 \"%2\"")
        .arg(QLatin1String(w->metaObject()->className()), w->objectName());
}

QString accessibleName(QWidget* w) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    return i ? i->text(QAccessible::Name) : QString();
}

bool isInnerPart(const QWidget* w) {
    // The editor of a combo or spin box belongs to it; the box is the control.
    return qobject_cast<const QComboBox*>(w->parentWidget()) ||
           qobject_cast<const QAbstractSpinBox*>(w->parentWidget()) || w->focusProxy();
}

QList<QWidget*> focusableControls(QWidget* top) {
    QList<QWidget*> out;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (w->window() == top && w->isVisibleTo(top) && (w->focusPolicy() & Qt::TabFocus) &&
            !isInnerPart(w)) {
            out << w;
        }
    }
    return out;
}

// Name and label problems of one window.
QStringList namingProblems(QWidget* top) {
    QStringList problems;
    for (QWidget* w : focusableControls(top)) {
        if (accessibleName(w).trimmed().isEmpty()) {
            problems << describe(w) + QStringLiteral(" has no accessible name");
        }
    }
    for (QLabel* l : top->findChildren<QLabel*>()) {
        const QString text = l->text().remove(QLatin1Char('&')).trimmed();
        if (l->window() == top && l->isVisibleTo(top) && !text.isEmpty() && l->pixmap().isNull() &&
            !accessibleName(l).contains(text)) {
            problems << describe(l) + QStringLiteral(" hides its text \"%1\" behind \"%2\"")
                                          .arg(text, accessibleName(l));
        }
    }
    return problems;
}

// Alt+letters given twice among the window's visible controls (and its menu bar).
QStringList mnemonicClashes(QWidget* top) {
    QMultiMap<QString, QString> owners;
    const auto note = [&](const QString& text, const QString& who) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty()) {
            owners.insert(key.toString(), who + QStringLiteral(" \"%1\"").arg(text));
        }
    };
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (w->window() != top || !w->isVisibleTo(top)) {
            continue;
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            note(b->text(), describe(b));
        } else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) {
            note(l->text(), describe(l));
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            note(g->title(), describe(g));
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i) {
                note(t->tabText(i), describe(t));
            }
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : bar->actions()) {
                note(a->text(), QStringLiteral("menu"));
            }
        }
    }
    QStringList clashes;
    for (const QString& key : owners.uniqueKeys()) {
        if (owners.count(key) > 1) {
            clashes << key + QStringLiteral(": ") + QStringList(owners.values(key)).join(", ");
        }
    }
    return clashes;
}

class AccessibilityTest : public test::MainWindowWithAFile {
protected:
    // Shows `w` and sweeps it; the problems are named with the window's title.
    void sweep(QWidget* w, QStringList& problems) {
        w->show();
        for (const QString& p : namingProblems(w) + mnemonicClashes(w)) {
            problems << w->windowTitle() + QStringLiteral(": ") + p;
        }
    }
};

TEST_F(AccessibilityTest, EveryWindowNamesItsControlsAndGivesEachAltLetterOnce) {
    QStringList problems;
    sweep(window.get(), problems);
    // The list's menu has a name, as every menu entry has its text.
    auto* popup = window->findChild<QMenu*>("pmFiles");
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->accessibleName().isEmpty());

    visitOtherWindows([&](QWidget* w) { sweep(w, problems); });

    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

// Controls of `top` (shown and active) whose picture does not change when they take the focus,
// under the skin in force.
QStringList unmarkedControls(QWidget* top) {
    QList<QWidget*> controls;
    for (QWidget* w : focusableControls(top)) {
        if (w->isEnabled()) {
            controls << w;
        }
    }
    QStringList unmarked;
    if (controls.size() < 2) {
        return unmarked;
    }
    for (QWidget* w : controls) {
        // Away from the control, then on it: its picture must change.
        QWidget* elsewhere = w == controls.first() ? controls.last() : controls.first();
        elsewhere->setFocus(Qt::TabFocusReason);
        const QImage plain = w->grab().toImage();
        w->setFocus(Qt::TabFocusReason);
        if (!w->hasFocus()) {
            unmarked << describe(w) + QStringLiteral(" takes no focus");
        } else if (w->grab().toImage() == plain) {
            unmarked << describe(w);
        }
    }
    return unmarked;
}

TEST_F(AccessibilityTest, EveryFocusableControlShowsTheFocusUnderEachSkin) {
    window->Trim(false);
    window->findChild<TfrmTrim*>()->hide();
    window->WaterMark(false);
    window->findChild<TfrmWaterMark*>()->hide();
    const QImage noPicture;
    TfrmProgress progress(*window->batch(), noPicture, IniFile(dir.file("quarnmkvconverter.ini")),
                          window.get());
    TfrmCrop crop(window->lvFiles()->model()->record(0), window.get());
    TfrmFileInfo info(window.get());
    info.fill(fixtures::h264AacMp4());
    TfmDirectory folders(window.get());
    const QList<QWidget*> windows{window.get(),
                                  &progress,
                                  window->findChild<TfrmTrim*>(),
                                  &crop,
                                  window->findChild<TfrmWaterMark*>(),
                                  &info,
                                  window->showPreferences(false),
                                  window->showAbout(false),
                                  &folders};
    QStringList unmarked;
    for (QWidget* top : windows) {
        // The window before is left shown: hiding it would take the activation away later.
        top->show();
        top->raise();
        top->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([top] { return QApplication::activeWindow() == top; }))
            << top->windowTitle().toStdString();
        for (int skin = 0; skin < SkinCount; ++skin) {
            applySkin(skin);
            for (const QString& u : unmarkedControls(top)) {
                unmarked << top->windowTitle() + QStringLiteral(", ") + skinCaption(skin) +
                                QStringLiteral(": ") + u;
            }
        }
    }
    applySkin(0);
    EXPECT_TRUE(unmarked.isEmpty()) << unmarked.join('\n').toStdString();
}

// The window's own keys, each sent to the focused widget: Shift+F10 and the Menu key open the
// list's menu at the selected row, Delete removes it, F1 opens help, Ctrl+Q asks before exiting.
TEST_F(AccessibilityTest, TheWindowsKeysOpenTheMenuRemoveHelpAndExit) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QStringList opened;
    setUrlOpener([&](const QUrl& url) {
        opened << url.toString();
        return true;
    });
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
    };
    window->lvFiles()->setFocus(Qt::TabFocusReason);
    auto* popup = window->findChild<QMenu*>("pmFiles");
    ASSERT_NE(popup, nullptr);
    const QRect row = window->lvFiles()->visualRect(window->lvFiles()->model()->index(0, 0));
    for (const auto& [k, mods] : {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                  std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()}}) {
        SCOPED_TRACE(k);
        if (k == Qt::Key_Menu) {
            // The Menu key reaches a widget as a context menu event from the keyboard.
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint());
            QApplication::sendEvent(QApplication::focusWidget(), &menu);
        } else {
            key(k, mods);
        }
        ASSERT_TRUE(popup->isVisible());
        // Under the selected row, not where the pointer happens to be.
        EXPECT_LE(
            std::abs(popup->y() - window->lvFiles()->viewport()->mapToGlobal(row.bottomLeft()).y()),
            2);
        popup->hide();
        window->lvFiles()->setFocus(Qt::TabFocusReason);
    }
    key(Qt::Key_F1);
    EXPECT_EQ(opened.size(), 1);
    key(Qt::Key_Delete);
    EXPECT_EQ(window->lvFiles()->model()->rowCount(), 0);
    key(Qt::Key_Q, Qt::ControlModifier); // answered No: the window stays
    EXPECT_TRUE(dialogs.texts().contains("Do you really want to exit?"));
    EXPECT_TRUE(window->isVisible());
    setUrlOpener({});
}

// Tab follows the reading order: the tool buttons, the file list, the preview (its picture
// first; the seek bar takes the focus once a file plays), the options,
// the format field and its button, the output folder, Start.
TEST_F(AccessibilityTest, TabFollowsTheMainWindowsReadingOrder) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->findChild<QWidget*>("btnAdd")->setFocus(Qt::TabFocusReason);
    QStringList visited;
    for (int i = 0; i < 60; ++i) {
        const QString name = QApplication::focusWidget()->objectName();
        if (!visited.isEmpty() && name == visited.first()) {
            break;
        }
        visited << name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const QStringList landmarks{"btnAdd",   "btnExit", "lvFiles",    "pan1",
                                "edt1",     "imgbtn1", "btnDefault", "edDirectory",
                                "btnBrows", "btnOpen", "btnStart2"};
    int last = -1;
    for (const QString& landmark : landmarks) {
        const int at = visited.indexOf(landmark);
        EXPECT_GT(at, last) << landmark.toStdString() << " in " << visited.join(' ').toStdString();
        last = std::max(last, at);
    }
    // The options lie between the preview and the format field.
    const int firstOption = visited.indexOf("cmbVideoSize");
    EXPECT_GT(firstOption, visited.indexOf("pan1"));
    EXPECT_LT(firstOption, visited.indexOf("edt1"));
}

} // namespace
} // namespace quarn
