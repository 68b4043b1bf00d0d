// The profile picker on real widgets (offscreen): list building from the category table and
// the stored collapse state, expanding and collapsing, choosing a profile, opening upwards
// and closing from outside.
#include "ui/catalogue/FormatPicker.h"
#include "catalogue/CategoryTable.h"
#include "catalogue/ProfileStore.h"
#include "core/IniFile.h"

#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace quarn {
namespace {

// A stand-in for the main window: 770 × 524 with the lower group box at y = 431.
class PickerWindow {
public:
    PickerWindow(const QString& settings, Edition edition) {
        window.resize(770, 524);
        group = new QWidget(&window);
        group->setGeometry(0, 431, 770, 93);
        profiles = std::make_unique<ProfileStore>(IniFile(settings), QString());
        picker = new FormatPicker(group, *profiles, edition);
        picker->setGeometry(100, 20, 420, 21);
        other = new QPushButton(QStringLiteral("Start"), &window);
        other->setGeometry(10, 10, 80, 24);
        window.show();
        picker->rebuild();
    }
    std::unique_ptr<ProfileStore> profiles; // outlives the window's picker
    QWidget window;
    QWidget* group = nullptr;
    FormatPicker* picker = nullptr;
    QPushButton* other = nullptr;
};

class FormatPickerTest : public ::testing::Test {
protected:
    std::unique_ptr<PickerWindow> open(Edition edition = Edition::Mkv) {
        return std::make_unique<PickerWindow>(m_settings, edition);
    }
    static QStringList texts(const QListWidget* list) {
        QStringList t;
        for (int i = 0; i < list->count(); ++i) {
            t << list->item(i)->text();
        }
        return t;
    }
    static void press(FormatPicker* picker, int row, int x) {
        QListWidget* list = picker->list();
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
    }
    QString stored(const QString& section, const QString& key) const {
        return IniFile(m_settings).readString(section, key, QStringLiteral("<missing>"));
    }

    test::TempDir m_dir;
    test::ScriptedDialogs m_dialogs;
    QString m_settings = m_dir.file(QStringLiteral("quarnmkvconverter.ini"));
};

TEST_F(FormatPickerTest, FirstRunShowsCollapsedCategoriesAndOpensUpwards) {
    auto w = open();
    FormatPicker* p = w->picker;
    ASSERT_EQ(p->list()->count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TItemInfo info = p->rowInfo(i);
        EXPECT_TRUE(info.IsCategory);
        EXPECT_TRUE(info.Collapsed);
        EXPECT_EQ(info.Code, i);
    }
    // No stored name: the memo shows the default, which names no row.
    EXPECT_EQ(p->memo()->text(), FormatPicker::DefaultFormatName);
    EXPECT_EQ(p->list()->currentRow(), -1);
    EXPECT_EQ(p->currentFormatCode(), 1);

    QTest::mouseClick(p->dropButton(), Qt::LeftButton);
    ASSERT_TRUE(p->list()->isVisible());
    EXPECT_EQ(p->list()->height(), 80);
    const QPoint memoTop = p->memo()->mapTo(&w->window, QPoint(0, 0));
    EXPECT_EQ(p->list()->geometry().bottom() + 1, memoTop.y());
    EXPECT_EQ(p->list()->x(), memoTop.x());
    EXPECT_EQ(p->list()->width(), p->memo()->width());
    // A second press on the button closes it.
    QTest::mouseClick(p->dropButton(), Qt::LeftButton);
    EXPECT_FALSE(p->list()->isVisible());
}

TEST_F(FormatPickerTest, VideoEditionListScrollsAt386Pixels) {
    auto w = open(Edition::Video);
    EXPECT_EQ(w->picker->list()->count(), 28);
    w->picker->dropButtonClicked();
    EXPECT_EQ(w->picker->list()->height(), 386);
}

TEST_F(FormatPickerTest, ExpandingInsertsExactlyTheCategorysProfiles) {
    auto w = open();
    FormatPicker* p = w->picker;
    p->dropButtonClicked();
    press(p, 1, 5); // "General Video formates", expander column
    ASSERT_EQ(p->list()->count(), 13);
    EXPECT_FALSE(p->rowInfo(1).Collapsed);
    for (int i = 0; i < 10; ++i) {
        const TItemInfo info = p->rowInfo(2 + i);
        EXPECT_TRUE(info.IsProfile);
        EXPECT_EQ(info.Code, 100 + i);
        EXPECT_EQ(p->list()->item(2 + i)->text(), profileName(Edition::Mkv, 100 + i));
    }
    EXPECT_TRUE(p->rowInfo(12).IsCategory);
    EXPECT_EQ(p->list()->item(12)->text(), QStringLiteral("General Audio formates"));
    // The list grew with its rows and still opens upwards from the memo.
    EXPECT_EQ(p->list()->height(), 13 * 20 + 20);

    press(p, 1, 5);
    EXPECT_EQ(texts(p->list()), (QStringList{"Matroska Video - MKV", "General Video formates",
                                             "General Audio formates"}));
    EXPECT_TRUE(p->rowInfo(1).Collapsed);
    EXPECT_TRUE(p->list()->isVisible());
}

TEST_F(FormatPickerTest, OnlyTheExpanderColumnToggles) {
    auto w = open();
    FormatPicker* p = w->picker;
    p->dropButtonClicked();
    press(p, 0, 20);
    EXPECT_EQ(p->list()->count(), 3);
    EXPECT_EQ(p->list()->currentRow(), 0);
    press(p, 0, 19);
    EXPECT_EQ(p->list()->count(), 5);
    EXPECT_EQ(p->rowInfo(1).Code, 0);
    EXPECT_EQ(p->rowInfo(2).Code, 1);
    EXPECT_EQ(p->list()->item(2)->text(), QStringLiteral("WebM Video (*.webm)"));
}

TEST_F(FormatPickerTest, DoubleClickOnACategoryRowToggles) {
    auto w = open();
    FormatPicker* p = w->picker;
    p->dropButtonClicked();
    const QRect r = p->list()->visualItemRect(p->list()->item(2));
    QTest::mouseDClick(p->list()->viewport(), Qt::LeftButton, {}, QPoint(100, r.center().y()));
    EXPECT_EQ(p->list()->count(), 3 + 7);
}

TEST_F(FormatPickerTest, ChoosingAProfileStoresItAndChangesTheMemo) {
    auto w = open();
    FormatPicker* p = w->picker;
    QSignalSpy memoSpy(p, &FormatPicker::memoTextChanged);
    p->dropButtonClicked();
    press(p, 1, 5);
    press(p, 5, 60); // code 103
    const QString name = profileName(Edition::Mkv, 103);
    EXPECT_EQ(stored(QStringLiteral("settings"), QStringLiteral("FormatName")), name);
    EXPECT_EQ(stored(QStringLiteral("settings"), QStringLiteral("FormatCode")),
              QStringLiteral("103"));
    EXPECT_EQ(p->currentFormatCode(), 103);
    EXPECT_EQ(p->currentFormatName(), name);
    EXPECT_EQ(p->memo()->text(), name);
    EXPECT_FALSE(p->list()->isVisible());
    ASSERT_EQ(memoSpy.count(), 1);
    EXPECT_EQ(memoSpy.at(0).at(0).toString(), name);

    // The same profile again: stored again, but the memo doesn't change.
    p->memoClicked();
    EXPECT_EQ(p->list()->currentRow(), 5);
    press(p, 5, 60);
    EXPECT_EQ(memoSpy.count(), 1);
    EXPECT_EQ(stored(QStringLiteral("settings"), QStringLiteral("FormatCode")),
              QStringLiteral("103"));
}

// Every step by keyboard, each key sent to the widget that has the focus.
TEST_F(FormatPickerTest, TheKeyboardReachesOpensMovesChoosesAndCloses) {
    auto w = open();
    FormatPicker* p = w->picker;
    QListWidget* list = p->list();
    w->window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w->window));
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
    };
    const auto focused = [] { return QApplication::focusWidget(); };
    w->other->setFocus();
    // Tab reaches the memo and the drop button, in that order.
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), p->memo());
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), p->dropButton());
    key(Qt::Key_Backtab);
    ASSERT_EQ(focused(), p->memo());

    // F4 opens with the focus in the list; Escape closes it with nothing chosen.
    key(Qt::Key_F4);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(focused(), list);
    key(Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(focused(), p->memo());
    EXPECT_EQ(stored(QStringLiteral("settings"), QStringLiteral("FormatName")), "<missing>");

    // Alt+Down opens; Right and + expand, Left and - collapse (from a profile, Left goes to
    // its category first).
    // With no profile stored the keys start on the first row.
    key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->currentRow(), 0);
    key(Qt::Key_Right);
    EXPECT_FALSE(p->rowInfo(0).Collapsed);
    const int expanded = list->count();
    EXPECT_GT(expanded, 3);
    key(Qt::Key_Right);
    EXPECT_EQ(list->count(), expanded);
    key(Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(p->rowInfo(1).IsProfile);
    key(Qt::Key_Left);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->count(), expanded);
    key(Qt::Key_Minus);
    EXPECT_EQ(list->count(), 3);
    key(Qt::Key_Plus);
    EXPECT_EQ(list->count(), expanded);

    // Return on a profile chooses it as a click does: stored at once, the list closed and the
    // focus back on the memo.
    QSignalSpy chosen(p, &FormatPicker::profileChosen);
    key(Qt::Key_Down);
    ASSERT_TRUE(p->rowInfo(list->currentRow()).IsProfile);
    const QString name = list->currentItem()->text();
    const int code = p->rowInfo(list->currentRow()).Code;
    key(Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(stored(QStringLiteral("settings"), QStringLiteral("FormatName")), name);
    EXPECT_EQ(stored(QStringLiteral("settings"), QStringLiteral("FormatCode")),
              QString::number(code));
    EXPECT_EQ(p->memo()->text(), name);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(focused(), p->memo());

    // Space opens from the memo and from the drop button, on the chosen profile; Tab leaves.
    key(Qt::Key_Space);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->currentItem()->text(), name);
    key(Qt::Key_Tab);
    EXPECT_FALSE(list->isVisible());
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), p->dropButton());
    key(Qt::Key_Space);
    EXPECT_TRUE(list->isVisible());
    key(Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    // The picker's parts tell a screen reader what they are.
    for (QWidget* part : {static_cast<QWidget*>(p->memo()), static_cast<QWidget*>(p->dropButton()),
                          static_cast<QWidget*>(list)}) {
        EXPECT_FALSE(part->accessibleName().isEmpty()) << part->objectName().toStdString();
    }
}

TEST_F(FormatPickerTest, CollapseStateSurvivesARestart) {
    {
        auto w = open();
        w->picker->dropButtonClicked();
        press(w->picker, 2, 5); // audio expanded
        w->picker->saveState();
    }
    EXPECT_EQ(stored(QStringLiteral("lstformat"), QStringLiteral("0")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("lstformat"), QStringLiteral("2")), QStringLiteral("0"));
    // A number the edition doesn't have stays in the file and is ignored.
    IniFile(m_settings)
        .writeString(QStringLiteral("lstformat"), QStringLiteral("7"), QStringLiteral("0"));
    IniFile(m_settings)
        .writeString(QStringLiteral("settings"), QStringLiteral("FormatName"),
                     QStringLiteral(" ogg vorbis audio codec (*.OGG) "));
    auto w = open();
    FormatPicker* p = w->picker;
    ASSERT_EQ(p->list()->count(), 3 + 7);
    EXPECT_EQ(p->rowInfo(3).Code, 200);
    EXPECT_EQ(p->rowInfo(9).Code, 206);
    // The stored name selects its row, whatever its case and outer blanks.
    EXPECT_EQ(p->list()->currentRow(), 8);
    w->picker->saveState();
    EXPECT_EQ(stored(QStringLiteral("lstformat"), QStringLiteral("7")), QStringLiteral("0"));
}

TEST_F(FormatPickerTest, ClosesOnAClickElsewhereAndOnLossOfActivation) {
    auto w = open();
    FormatPicker* p = w->picker;
    p->dropButtonClicked();
    ASSERT_TRUE(p->list()->isVisible());
    // Inside the list: stays open.
    press(p, 0, 30);
    EXPECT_TRUE(p->list()->isVisible());
    QTest::mouseClick(w->other, Qt::LeftButton);
    EXPECT_FALSE(p->list()->isVisible());

    // The memo toggles: a click opens, the next one closes.
    QTest::mouseClick(p->memo(), Qt::LeftButton);
    EXPECT_TRUE(p->list()->isVisible());
    QTest::mouseClick(p->memo(), Qt::LeftButton);
    EXPECT_FALSE(p->list()->isVisible());

    p->dropButtonClicked();
    ASSERT_TRUE(p->list()->isVisible());
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(p->list()->isVisible());
}

TEST_F(FormatPickerTest, HoverSelectsTheRowUnderThePointer) {
    auto w = open();
    FormatPicker* p = w->picker;
    p->dropButtonClicked();
    const QRect r = p->list()->visualItemRect(p->list()->item(2));
    QMouseEvent move(QEvent::MouseMove, QPointF(40, r.center().y()),
                     p->list()->viewport()->mapToGlobal(QPointF(40, r.center().y())), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(p->list()->viewport(), &move);
    EXPECT_EQ(p->list()->currentRow(), 2);
}

TEST_F(FormatPickerTest, RowsAreDrawnWithoutFault) {
    // Paint every kind of row, highlighted and not, into a picture.
    auto w = open();
    FormatPicker* p = w->picker;
    p->dropButtonClicked();
    press(p, 0, 5);
    p->list()->setCurrentRow(1);
    const QImage image = p->list()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QRect r = p->list()->visualItemRect(p->list()->item(1));
    const QPoint inViewport = p->list()->viewport()->mapTo(p->list(), r.topLeft());
    // The highlighted row's fill colour inside its frame.
    EXPECT_EQ(QColor(image.pixel(inViewport + QPoint(r.width() / 2, 3))), HighlightFill);
    // An ordinary row is painted in the list's background colour at its edge.
    const QRect r0 = p->list()->visualItemRect(p->list()->item(0));
    const QPoint p0 = p->list()->viewport()->mapTo(p->list(), r0.topLeft());
    EXPECT_EQ(QColor(image.pixel(p0 + QPoint(r0.width() - 2, 1))), PickerBackground);
}

} // namespace
} // namespace quarn
