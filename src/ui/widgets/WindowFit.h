// What lets a laid-out window read whole at any font, language and screen: the size it opens
// at, a label that shortens its text in the middle instead of cutting it, a path shortened so
// its file name stays readable, and a box that keeps a picture's shape. UI thread only, except
// the pure functions (any thread).
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QSize>

class QFontMetrics;

namespace quarn {

// The size a window opens at: the size it was drawn at for the default font at 96 dpi
// (`designed`), grown to what its layout needs (`needed`), and kept within the screen's free
// area (`available`; an empty size bounds nothing).
QSize defaultWindowSize(QSize designed, QSize needed, QSize available);

enum class WindowResize { Fixed, Resizable };

// Gives a laid-out top-level `window` its default size (defaultWindowSize with the layout's
// size hint and the screen the window is on). A fixed window keeps that size; a resizable one
// may shrink down to its layout's minimum and grow freely.
void fitWindow(QWidget* window, QSize designed, WindowResize resize);

// Places the controls of `window` now, also when it is not shown yet (a player opened before
// the first showing is then told its picture's real size).
void layOutNow(QWidget* window);

// `text` shortened in the middle with "…" to `width` pixels; whole when it fits.
QString middleElided(const QString& text, const QFontMetrics& metrics, int width);

// A path shortened to `width` pixels so that the file name stays whole as long as it can: the
// folder part gives way first ("/home/…/clips/holiday.mp4"), then the name itself is shortened
// in its middle.
QString elidedPath(const QString& path, const QFontMetrics& metrics, int width);

// A one-line label that, given less room than its text needs, shows it shortened in the middle
// with "…" and the whole text as its tool tip. text() is always the whole text, so screen
// readers read it whole.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether the text is shown shortened at the label's current width.
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The width a combo box's style leaves for the entry shown: the edit field up to the arrow.
int comboTextRoom(const QComboBox* box);

// A combo box that asks for the room of its widest entry and makes do with its minimum
// contents length: a layout gives it its entries' width whenever the window has it. Call
// updateGeometry() after changing its entries. Given less, the entry shown is shortened in the
// middle with "…" and shown whole in the tool tip.
class FittingComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit FittingComboBox(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The entry as shown in the box's room (a box that is not editable).
    QString shownText() const;
    // A lasting tool tip: shown below the whole entry when the box shortens it, alone
    // otherwise. Use it instead of setToolTip, which the box rewrites as its entry changes.
    void setHint(const QString& hint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateTip();
    QString m_hint;
};

// Holds one widget at a fixed shape: the widget takes the largest rectangle of that shape the
// box has, centred. The box asks for `shape` and can shrink to a third of it.
class ShapeBox : public QWidget {
    Q_OBJECT
public:
    ShapeBox(QSize shape, QWidget* parent = nullptr);

    void setWidget(QWidget* widget);
    QSize sizeHint() const override { return m_shape; }
    QSize minimumSizeHint() const override { return m_shape / 3; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QSize m_shape;
    QWidget* m_widget = nullptr;
};

} // namespace quarn
