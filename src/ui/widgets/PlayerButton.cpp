/*
 * Builds one player button as a child of `parent`, which then owns it; auto-raise keeps it flat
 * until the pointer is over it.
 */
#include "ui/widgets/PlayerButton.h"

#include <QToolButton>

namespace quarn {

QToolButton* playerButton(QWidget* parent, const char* name, const QString& hint,
                          const QIcon& icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    b->setIcon(icon);
    b->setIconSize(QSize(18, 18));
    b->setMinimumSize(26, 24);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    return b;
}

} // namespace quarn
