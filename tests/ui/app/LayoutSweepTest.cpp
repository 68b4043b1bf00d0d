// Every window laid out for a larger font on a 1366 × 768 screen, at the scale the program runs
// under (registered twice: as it is, and with QT_SCALE_FACTOR=1.5), with a 14-point font: no
// label, button, check box or column header whose text needs more room than it gets, no two
// sibling controls over each other, and every window's minimum on the screen; at the minimum
// too for the windows that can be made smaller. The main window made larger gives the room to
// its file list.
#include "EveryWindow.h"
#include "ui/conversion/MediaList.h"
#include "ui/effects/WinWaterMark.h"
#include "ui/preview/RectTracker.h"
#include "ui/widgets/WindowFit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace quarn {
namespace {

QString describe(const QWidget* w) {
    return QStringLiteral("%1 \"%2\"")
        .arg(QLatin1String(w->metaObject()->className()), w->objectName());
}

bool shownIn(const QWidget* w, const QWidget* top) {
    return w->window() == top && w->isVisibleTo(top);
}

// What a label shows: its text less the mnemonic marks.
QString shownText(const QLabel* l) {
    QString text = l->text();
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// Texts of `top` that need more room than their control has.
QStringList cutTexts(QWidget* top) {
    QStringList cut;
    for (QLabel* l : top->findChildren<QLabel*>()) {
        if (!shownIn(l, top) || qobject_cast<ElidedLabel*>(l) || !l->pixmap().isNull() ||
            l->text().isEmpty()) {
            continue;
        }
        const QRect room =
            l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const QFontMetrics fm = l->fontMetrics();
        const bool fits = l->wordWrap() ? l->heightForWidth(l->width()) <= l->height()
                                        : fm.horizontalAdvance(shownText(l)) <= room.width() &&
                                              fm.height() <= room.height();
        if (!fits) {
            cut << describe(l) + QStringLiteral(" \"%1\" in %2x%3")
                                     .arg(l->text())
                                     .arg(l->width())
                                     .arg(l->height());
        }
    }
    for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
        if (!shownIn(b, top) || b->text().isEmpty()) {
            continue;
        }
        const QSize need = b->sizeHint();
        if (b->width() < need.width() || b->height() < b->fontMetrics().height()) {
            cut << describe(b) + QStringLiteral(" \"%1\" in %2x%3, needs %4x%5")
                                     .arg(b->text())
                                     .arg(b->width())
                                     .arg(b->height())
                                     .arg(need.width())
                                     .arg(need.height());
        }
    }
    // A box's entry fits up to its arrow, or is shortened with its whole text in the tool tip.
    for (QComboBox* c : top->findChildren<QComboBox*>()) {
        if (!shownIn(c, top) || c->isEditable() || c->currentText().isEmpty() ||
            c->fontMetrics().horizontalAdvance(c->currentText()) <= comboTextRoom(c)) {
            continue;
        }
        auto* fitting = qobject_cast<FittingComboBox*>(c);
        if (!fitting || fitting->toolTip() != c->currentText() ||
            !fitting->shownText().contains(QChar(0x2026))) {
            cut << describe(c) + QStringLiteral(" \"%1\" in %2 pixels")
                                     .arg(c->currentText())
                                     .arg(comboTextRoom(c));
        }
    }
    for (QHeaderView* h : top->findChildren<QHeaderView*>()) {
        if (!shownIn(h, top)) {
            continue;
        }
        for (int i = 0; i < h->count(); ++i) {
            if (!h->isSectionHidden(i) && h->sectionSize(i) < h->sectionSizeHint(i)) {
                cut << describe(h) +
                           QStringLiteral(" column \"%1\": %2 of %3")
                               .arg(h->model()->headerData(i, h->orientation()).toString())
                               .arg(h->sectionSize(i))
                               .arg(h->sectionSizeHint(i));
            }
        }
    }
    // The file list's cells show their whole text; only the Source, a path, may be shortened.
    if (auto* list = top->findChild<TlvFiles*>(); list && shownIn(list, top)) {
        const QFontMetrics fm = list->fontMetrics();
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            for (int column = ColLength; column < ColCount; ++column) {
                const QString text = list->model()->index(row, column).data().toString();
                const int room = list->columnWidth(column) - CellTextMargins;
                if (fm.horizontalAdvance(text) > room) {
                    cut << QStringLiteral("file list cell \"%1\" in %2 pixels").arg(text).arg(room);
                }
            }
        }
        // A row's text, centred, keeps its underscores above the row's last pixel (where the
        // selection draws its line).
        const int row = list->sizeHintForRow(0);
        const int underscore =
            (row - fm.height()) / 2 + fm.ascent() + fm.boundingRect(QLatin1Char('_')).bottom();
        if (underscore >= row - 1) {
            cut << QStringLiteral("file list rows of %1 pixels clip underscores at %2")
                       .arg(row)
                       .arg(underscore);
        }
    }
    return cut;
}

// Composite controls place their own parts: their children are not compared.
bool placesItsOwnParts(const QWidget* w) {
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTabWidget*>(w) ||
           qobject_cast<const QTabBar*>(w);
}

// Sibling controls of `top` lying over each other.
QStringList overlaps(QWidget* top) {
    QStringList found;
    QList<QWidget*> parents{top};
    parents << top->findChildren<QWidget*>();
    for (QWidget* parent : parents) {
        if (!shownIn(parent, top) || placesItsOwnParts(parent)) {
            continue;
        }
        QList<QWidget*> siblings;
        for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // The crop tracker lies over the picture it crops, as it should.
            if (shownIn(w, top) && !w->objectName().startsWith(QLatin1String("qt_")) &&
                !qobject_cast<TRectTracker*>(w)) {
                siblings << w;
            }
        }
        for (int i = 0; i < siblings.size(); ++i) {
            for (int j = i + 1; j < siblings.size(); ++j) {
                if (siblings[i]->geometry().intersects(siblings[j]->geometry())) {
                    found << describe(siblings[i]) + QStringLiteral(" over ") +
                                 describe(siblings[j]);
                }
            }
        }
    }
    return found;
}

// The scale and font every case runs at.
QString conditions() {
    return QStringLiteral("%1x, %2 pt")
        .arg(qApp->devicePixelRatio())
        .arg(QApplication::font().pointSizeF());
}

class LayoutSweepTest : public test::MainWindowWithAFile {
protected:
    static void SetUpTestSuite() {
        QFont font = QApplication::font();
        font.setPointSize(14);
        QApplication::setFont(font);
    }

    // The screen's free area the windows open on, in the program's pixels.
    QSize screenArea() const { return window->screen()->availableGeometry().size(); }

    // Shows `w` and notes what is cut, what overlaps and whether its minimum fits the screen.
    void sweep(QWidget* w, QStringList& problems, const QString& state = {}) {
        w->show();
        QApplication::processEvents();
        const QString who = w->windowTitle() + state + QStringLiteral(": ");
        for (const QString& p : cutTexts(w)) {
            problems << who + QStringLiteral("cut: ") + p;
        }
        for (const QString& p : overlaps(w)) {
            problems << who + QStringLiteral("overlap: ") + p;
        }
        const QSize frame = w->frameGeometry().size() - w->size();
        const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint()) + frame;
        if (least.width() > screenArea().width() || least.height() > screenArea().height()) {
            problems << who + QStringLiteral("needs at least %1x%2 on a %3x%4 screen area")
                                  .arg(least.width())
                                  .arg(least.height())
                                  .arg(screenArea().width())
                                  .arg(screenArea().height());
        }
        if (w->minimumSize() != w->maximumSize() && state.isEmpty()) {
            // A window that can be made smaller reads whole at its minimum as well.
            const QSize opened = w->size();
            w->resize(w->minimumSize());
            sweep(w, problems, QStringLiteral(" (at its minimum)"));
            w->resize(opened);
        }
    }
};

TEST_F(LayoutSweepTest, EveryWindowReadsWholeAndFitsTheScreenWithALargerFont) {
    QStringList problems;
    // The longest outcome a row shows.
    window->lvFiles()->model()->setOutcome(0, RowOutcome::WithLosses, QStringLiteral("lost"));
    sweep(window.get(), problems);

    visitOtherWindows([&](QWidget* w) {
        // Each page of the watermark editor in turn.
        auto* pages = qobject_cast<TfrmWaterMark*>(w) ? w->findChild<QTabWidget*>() : nullptr;
        if (!pages) {
            sweep(w, problems);
            return;
        }
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            sweep(w, problems, QStringLiteral(", ") + pages->tabText(page));
        }
    });

    EXPECT_TRUE(problems.isEmpty()) << conditions().toStdString() << "\n"
                                    << problems.join('\n').toStdString();
}

// The room a larger main window gains goes to the file list, in both directions; the list's
// columns stay whole.
TEST_F(LayoutSweepTest, TheMainWindowMadeLargerGrowsItsFileList) {
    window->resize(window->minimumSize());
    QApplication::processEvents();
    const QSize small = window->lvFiles()->size();
    const QSize gain(300, 200);
    window->resize(window->size() + gain);
    QApplication::processEvents();
    const QSize large = window->lvFiles()->size();
    EXPECT_EQ(large.width(), small.width() + gain.width()) << conditions().toStdString();
    EXPECT_GE(large.height(), small.height() + gain.height() / 2) << conditions().toStdString();
    EXPECT_TRUE(cutTexts(window.get()).isEmpty())
        << cutTexts(window.get()).join('\n').toStdString();
}

} // namespace
} // namespace quarn
