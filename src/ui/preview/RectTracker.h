// TRectTracker: a rubber-band rectangle the user moves by its inside and resizes by eight
// square grips. It paints no background of its own: its dotted outline and grips invert the
// pixels of whatever its parent painted beneath, so they show on any picture.
//
// Geometry, hit order and drag arithmetic are in RectTrackerGeometry.h. A drag keeps going
// while the pointer leaves the tracker (the widget holds the mouse from press to release).
// OnMouseMove is raised after the tracker has moved or resized itself, so a handler sees the
// new bounds and may correct them. UI thread only.
#pragma once

#include "preview/RectTrackerGeometry.h"

#include <QWidget>

namespace quarn {

class TRectTracker : public QWidget {
    Q_OBJECT
public:
    explicit TRectTracker(QWidget* parent = nullptr);

    // The drag under way (dmNone when idle) and where it was pressed (-1, -1 when idle).
    TDragMode dragMode() const { return m_mode; }
    QPoint pressPoint() const { return m_press; }

signals:
    // A mouse button went down on the tracker; point in the tracker's coordinates.
    void OnMouseDown(Qt::MouseButton button, QPoint point);
    // The mouse moved over the tracker, or anywhere during a drag, after the drag's change.
    void OnMouseMove(Qt::MouseButtons buttons, QPoint point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TDragMode m_mode = dmNone;
    QPoint m_press{-1, -1};
};

} // namespace quarn
