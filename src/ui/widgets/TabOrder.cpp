/*
 * Builds the Tab order out of whole groups. tabStopsIn walks the window's focus chain, starting at
 * a container, and keeps the widgets inside it that accept Tab focus and have no focus proxy.
 * setTabSequence joins these lists for each entry, leaving out duplicates, and links neighbours
 * with QWidget::setTabOrder. handFocusOver moves focus between controls that take turns.
 */
#include "ui/widgets/TabOrder.h"

#include <QWidget>

namespace quarn {

QList<QWidget*> tabStopsIn(QWidget* container) {
    QList<QWidget*> stops;
    QWidget* w = container;
    do {
        if ((w == container || container->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy()) {
            stops << w;
        }
        w = w->nextInFocusChain();
    } while (w && w != container);
    return stops;
}

void setTabSequence(const QList<QWidget*>& order) {
    QList<QWidget*> stops;
    for (QWidget* w : order) {
        for (QWidget* stop : tabStopsIn(w)) {
            if (!stops.contains(stop)) {
                stops << stop; // a panel after one of its parts adds only the rest
            }
        }
    }
    for (int i = 1; i < stops.size(); ++i) {
        QWidget::setTabOrder(stops[i - 1], stops[i]);
    }
}

void handFocusOver(QWidget* from, QWidget* to) {
    to->setEnabled(true);
    if (from->hasFocus()) {
        to->setFocus(Qt::OtherFocusReason);
    }
    // `from` is disabled last, after `to` has taken the focus, so the focus does not go to the
    // next control in the chain.
    from->setEnabled(false);
}

} // namespace quarn
