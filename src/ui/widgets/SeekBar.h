// A seek bar for the players: a horizontal track bar without tick marks whose range the owner
// sets (the preview panel uses one step per pixel). A click on the bar puts the thumb where the
// mouse is; `released` is emitted when the left button is released with the cursor over the
// bar, which is when the owner seeks. Keys move the thumb (valueChanged) but never emit
// `released`. A selection (start..end, in bar positions) is drawn as a band along the groove,
// and the thumb can be hidden (a file of unknown length). UI thread only.
#pragma once

#include <QSlider>

namespace quarn {

class TSeekBar : public QSlider {
    Q_OBJECT
public:
    explicit TSeekBar(QWidget* parent = nullptr);

    // The selected band, in bar positions; start == end shows none.
    void setSelection(int start, int end);
    int selStart() const { return m_selStart; }
    int selEnd() const { return m_selEnd; }

    void setThumbVisible(bool visible);
    bool thumbVisible() const { return m_thumbVisible; }

    // The bar position under a point of the widget (clamped to the range).
    int positionAt(const QPoint& point) const;
    // A bar position as a time within `duration`, truncated toward zero; and back.
    static int64_t positionToTime(int position, int range, int64_t duration);

    // The thumb follows playback: it moves to `time` within `duration` without emitting
    // valueChanged (nothing seeks), and stays where it is while the user holds it.
    void follow(int64_t time, int64_t duration);

signals:
    // The left button was released over the bar; position is the thumb's.
    void released(int position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_selStart = 0;
    int m_selEnd = 0;
    bool m_thumbVisible = true;
    bool m_dragging = false;
};

} // namespace quarn
