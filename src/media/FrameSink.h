// Where a player's video goes. The player knows no widget: it hands every picture it shows to
// a sink. preview/ implements the sink with a widget (TFrameSurface); a player opened with no
// sink (nullptr) plays without showing anything, and its frames still reach the hook.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>

namespace quarn {

class FrameSink {
public:
    virtual ~FrameSink() = default;

    // Video thread of the player: the picture to show now, RGB888 at the display size the
    // player settled on when the file was opened. The sink keeps the image (it is the sink's
    // own copy: the player never writes into it again). Must return quickly and never wait for
    // the UI thread. It posts no event either: the UI thread collects the picture in deliver(),
    // so the hand-over is ordered by the sink's own lock, which ThreadSanitizer can follow (Qt's
    // event queue is locked inside QtCore, out of its sight). pts: microseconds from the start
    // of the file.
    virtual void present(const QImage& picture, int64_t pts) = 0;

    // UI thread, from the player's timer while a file is open (and after Redraw): show what
    // present() left since the last call, if anything. Cheap when nothing is new.
    virtual void deliver() {}

    // UI thread: forget the last picture (the player stopped), so the surface shows its
    // background again.
    virtual void clear() = 0;

    // UI thread, while a file is being opened: the size pictures are shown at when the open
    // handler leaves the screen size at 0x0 (a widget answers its own size).
    virtual QSize surfaceSize() const = 0;
};

} // namespace quarn
