// The flat icon-only buttons of the players' controls (preview panel and editors). UI thread.
#pragma once

#include <QIcon>
#include <QString>

class QToolButton;
class QWidget;

namespace quarn {

// A flat button of at least 26 × 24 pixels with an 18-pixel icon, for the caller's layout; its
// hint is its tool tip and its accessible name, which is what a screen reader says for an
// icon-only button.
QToolButton* playerButton(QWidget* parent, const char* name, const QString& hint,
                          const QIcon& icon);

} // namespace quarn
