#include "ui/widgets/ReadOnlyField.h"

#include <QAccessibleWidget>

namespace quarn {

namespace {

class ReadOnlyFieldAccessible : public QAccessibleWidget {
public:
    explicit ReadOnlyFieldAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return static_cast<const QLineEdit*>(widget())->text();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.editable = false;
        return s;
    }
};

QAccessibleInterface* readOnlyFieldAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String(TReadOnlyField::staticMetaObject.className()) && object &&
        object->isWidgetType()) {
        return new ReadOnlyFieldAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

TReadOnlyField::TReadOnlyField(QWidget* parent) : QLineEdit(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(readOnlyFieldAccessible);
        return true;
    }();
    (void)installed;
    setReadOnly(true);
}

} // namespace quarn
