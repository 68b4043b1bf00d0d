// A one-line field the user reads and may select but never edits (the information dialog's
// facts). A screen reader hears it as text under its accessible name, not as an edit box:
// its accessible interface reports it read-only and not editable. UI thread.
#pragma once

#include <QLineEdit>

namespace quarn {

class TReadOnlyField : public QLineEdit {
    Q_OBJECT
public:
    explicit TReadOnlyField(QWidget* parent = nullptr);
};

} // namespace quarn
