/*
 * A slider with its own mouse handling: a left press jumps the thumb under the pointer and starts
 * a drag, moves follow the pointer, and a release inside the bar emits released with the value.
 * follow() sets the thumb from the player's time without signals and never during a drag. The
 * paint draws the groove, the thumb only while shown, and a translucent selection band.
 */
#include "ui/widgets/SeekBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace quarn {

TSeekBar::TSeekBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setTickPosition(QSlider::NoTicks);
    setFocusPolicy(Qt::StrongFocus);
}

void TSeekBar::setSelection(int start, int end) {
    m_selStart = std::min(start, end);
    m_selEnd = std::max(start, end);
    update();
}

void TSeekBar::setThumbVisible(bool visible) {
    m_thumbVisible = visible;
    update();
}

int TSeekBar::positionAt(const QPoint& point) const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    // Values map onto the groove less one handle width, the distance the handle's centre can
    // travel; at least 1, so a bar narrower than its handle still maps.
    const int span = std::max(1, groove.width() - handle.width());
    // Measured from the handle's centre, so a click puts the thumb's middle under the pointer;
    // points beyond either end clamp to the minimum or the maximum.
    const int x = point.x() - groove.x() - handle.width() / 2;
    return QStyle::sliderValueFromPosition(minimum(), maximum(), std::clamp(x, 0, span), span,
                                           opt.upsideDown);
}

int64_t TSeekBar::positionToTime(int position, int range, int64_t duration) {
    if (range <= 0) {
        return 0;
    }
    // Linear: position 150 of range 300 over a duration of 10 000 000 gives 5 000 000; a range of
    // 0 or less gives 0.
    return int64_t(double(position) / double(range) * double(duration));
}

void TSeekBar::follow(int64_t time, int64_t duration) {
    // No move while the user drags, so the thumb does not jump away from the pointer; nothing for
    // a file with no length.
    if (m_dragging || isSliderDown() || duration <= 0) {
        return;
    }
    const int64_t t = std::clamp<int64_t>(time, 0, duration);
    // Signals are blocked, so a followed position is never taken for the user's move.
    const QSignalBlocker quiet(this);
    setValue(int(double(t) / double(duration) * double(maximum() - minimum())) + minimum());
}

void TSeekBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QSlider::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    setSliderDown(true);
    setValue(positionAt(event->position().toPoint()));
    event->accept();
}

void TSeekBar::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        setValue(positionAt(event->position().toPoint()));
        event->accept();
        return;
    }
    QSlider::mouseMoveEvent(event);
}

void TSeekBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    setSliderDown(false);
    event->accept();
    // A release outside the bar ends the drag without seeking.
    if (rect().contains(event->position().toPoint())) {
        emit released(value());
    }
}

void TSeekBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    opt.subControls = QStyle::SC_SliderGroove;
    if (m_thumbVisible) {
        opt.subControls |= QStyle::SC_SliderHandle;
    }
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
    if (m_selEnd > m_selStart && maximum() > minimum()) {
        const int span = std::max(1, groove.width() - handle.width());
        // The band uses the same mapping as positionAt, offset by half a handle, so its ends line
        // up with the thumb's centre at those values.
        const int x0 = groove.x() + handle.width() / 2 +
                       QStyle::sliderPositionFromValue(minimum(), maximum(), m_selStart, span);
        const int x1 = groove.x() + handle.width() / 2 +
                       QStyle::sliderPositionFromValue(minimum(), maximum(), m_selEnd, span);
        QColor band = palette().color(QPalette::Highlight);
        band.setAlpha(140);
        p.fillRect(QRect(x0, groove.center().y() - 2, std::max(1, x1 - x0), 5), band);
    }
}

} // namespace quarn
