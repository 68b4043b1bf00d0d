// The video surface of a player: a widget that implements the player's frame sink and paints
// the latest picture it was handed over its whole area (the picture arrives at the display size
// the player was told when the file opened, normally the widget's own size).
//
// Threads: present() is called on the player's video thread; it only stores the picture behind
// a mutex (the latest picture wins), never waiting for the UI thread. The player's timer calls
// deliver() on the UI thread, which paints a picture stored since. Everything else is UI thread.
// The surface must outlive the player's use of it (stop the player before the surface is
// destroyed).
#pragma once

#include "media/FrameSink.h"

#include <QColor>
#include <QWidget>
#include <mutex>

class QPainter;

namespace quarn {

// A picture that takes the focus (the players' keys act on it) shows it with a dotted frame
// along its edge; nothing while it has no focus.
void paintFocusFrame(QPainter& p, const QWidget& w);

class TFrameSurface : public QWidget, public FrameSink {
    Q_OBJECT
public:
    explicit TFrameSurface(QWidget* parent = nullptr);

    void present(const QImage& picture, int64_t pts) override; // video thread
    void deliver() override;                                   // UI thread
    void clear() override;                                     // UI thread
    QSize surfaceSize() const override { return size(); }      // UI thread

    // UI thread: the picture painted now (null when cleared) and its time.
    QImage picture() const;
    int64_t pictureTime() const;
    // How many pictures were painted since creation (tests, benchmark).
    int paintedCount() const { return m_painted; }

    // The colour shown where there is no picture.
    void setBackground(const QColor& colour);

signals:
    // Emitted on the UI thread after a newly presented picture was painted.
    void picturePainted(qint64 pts);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable std::mutex m_mutex;
    QImage m_picture;
    int64_t m_pts = -1;
    bool m_fresh = false; // a presented picture not yet painted
    QColor m_background;
    int m_painted = 0;
};

} // namespace quarn
