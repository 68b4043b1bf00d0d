// The order Tab visits a window's controls in, built from whole groups: a window lists its
// controls and panels in reading order, and each panel keeps the order of its own controls.
// And the focus handed between two controls that take turns (Play/Pause, Pause/Resume).
#pragma once

#include <QList>

class QWidget;

namespace quarn {

// The controls inside `container` (itself included) that Tab stops at, in the order the
// window's focus chain visits them now.
QList<QWidget*> tabStopsIn(QWidget* container);
// Tab goes from each entry of `order` to the next; a panel stands for its tabStopsIn, less
// those an earlier entry placed.
void setTabSequence(const QList<QWidget*>& order);
// Enables `to` and disables `from`; the focus goes along when `from` had it, so the next key
// meets the control that undoes the last press instead of whatever follows in the window.
void handFocusOver(QWidget* from, QWidget* to);

} // namespace quarn
