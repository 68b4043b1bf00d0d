#include "ui/preview/RectTracker.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

namespace quarn {

namespace {

constexpr TDragMode Grips[] = {dmTopLeft, dmBottomRight, dmBottomLeft, dmTopRight,
                               dmLeft,    dmRight,       dmTop,        dmBottom};

} // namespace

TRectTracker::TRectTracker(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RectTracker"));
    setAccessibleName(tr("Crop rectangle"));
    // No background: the parent's picture shows through and the outline inverts it.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setMinimumSize(TrackerMinSize, TrackerMinSize);
    resize(TrackerDefaultSize, TrackerDefaultSize);
}

void TRectTracker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Source OR inverted destination: a black pen or brush inverts every pixel it covers.
    p.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination);

    // The outline between the grips only, so that no pixel is inverted twice.
    QRegion outlineClip(rect());
    for (TDragMode zone : Grips) {
        outlineClip -= trackerGripRect(zone, size());
    }
    p.setClipRegion(outlineClip);
    QPen dotted(Qt::black, 0);
    dotted.setDashPattern({1.0, 1.0});
    p.setPen(dotted);
    p.setBrush(Qt::NoBrush);
    const QRect inner = trackerInnerRect(size());
    p.drawRect(inner.adjusted(0, 0, -1, -1));

    p.setClipping(false);
    for (TDragMode zone : Grips) {
        p.fillRect(trackerGripRect(zone, size()), Qt::black);
    }
}

void TRectTracker::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        m_press = point;
        m_mode = trackerHitTest(size(), point);
    }
    emit OnMouseDown(event->button(), point);
}

void TRectTracker::mouseMoveEvent(QMouseEvent* event) {
    QPoint point = event->position().toPoint();
    if (m_mode != dmNone && (event->buttons() & Qt::LeftButton)) {
        const QRect before = geometry();
        const TTrackerDrag drag = trackerDrag(before, m_press, point, m_mode);
        m_press = drag.press;
        if (drag.bounds != before) {
            setGeometry(drag.bounds);
            // The same screen point, seen from where the tracker is now.
            point += before.topLeft() - drag.bounds.topLeft();
        }
    }
    setCursor(trackerCursor(trackerHitTest(size(), point)));
    emit OnMouseMove(event->buttons(), point);
}

void TRectTracker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_mode = dmNone;
        m_press = QPoint(-1, -1);
    }
}

} // namespace quarn
