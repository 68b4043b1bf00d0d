/*
 * Hands pictures from the player's video thread to the UI thread. present() stores the latest one
 * under the mutex and marks it fresh, deliver() repaints only when something fresh waits, and
 * paintEvent() copies the picture under the lock, clears the mark and paints outside it. Only a
 * picture that was fresh when painted is counted and announced through picturePainted.
 */
#include "ui/widgets/FrameSurface.h"

#include "preview/PictureFit.h"

#include <QPainter>

namespace quarn {

TFrameSurface::TFrameSurface(QWidget* parent) : QWidget(parent), m_background(Qt::gray) {
    // Every paint covers the whole widget (the picture, or the background around or instead of
    // it), so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFrameSurface::present(const QImage& picture, int64_t pts) {
    std::lock_guard lock(m_mutex);
    m_picture = picture;
    m_pts = pts;
    m_fresh = true;
}

void TFrameSurface::deliver() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_fresh) {
            return;
        }
    }
    // Painted at once, so the time a picture reaches the screen can be measured.
    repaint();
}

void TFrameSurface::clear() {
    {
        std::lock_guard lock(m_mutex);
        m_picture = QImage();
        // -1 is the time reported while nothing is shown.
        m_pts = -1;
        m_fresh = false;
    }
    update();
}

QImage TFrameSurface::picture() const {
    std::lock_guard lock(m_mutex);
    return m_picture;
}

int64_t TFrameSurface::pictureTime() const {
    std::lock_guard lock(m_mutex);
    return m_pts;
}

void TFrameSurface::setBackground(const QColor& colour) {
    m_background = colour;
    update();
}

void paintFocusFrame(QPainter& p, const QWidget& w) {
    if (w.hasFocus()) {
        p.setPen(QPen(w.palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(w.rect().adjusted(0, 0, -1, -1));
    }
}

void TFrameSurface::paintEvent(QPaintEvent*) {
    QImage picture;
    int64_t pts = -1;
    bool fresh = false;
    {
        std::lock_guard lock(m_mutex);
        picture = m_picture;
        pts = m_pts;
        fresh = m_fresh;
        // Cleared here, so a later repaint for a resize or a focus change neither counts nor
        // announces the same picture again.
        m_fresh = false;
    }
    QPainter p(this);
    if (picture.isNull()) {
        p.fillRect(rect(), m_background);
    } else if (picture.size() == size()) {
        p.drawImage(0, 0, picture);
    } else {
        // A picture of another shape keeps it, centred on the background.
        const QRect target = fittedRect(picture.size(), rect());
        p.fillRect(rect(), m_background);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, picture);
    }
    paintFocusFrame(p, *this);
    if (picture.isNull()) {
        return;
    }
    if (fresh) {
        ++m_painted;
        emit picturePainted(pts);
    }
}

} // namespace quarn
