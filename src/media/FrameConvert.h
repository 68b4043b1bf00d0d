// Conversions between decoded frames and packed 24-bit RGB pictures (QImage::Format_RGB888,
// rows top to bottom), at the frame's own size or scaled for a preview. Used by the encoder's
// frame hook and preview and by the player. One converter per thread: it caches its swscale
// contexts.
#pragma once

#include "media/ffwrap.h"

extern "C" {
#include <libavutil/buffer.h>
}

#include <QImage>
#include <vector>

namespace quarn {

class RgbConverter {
public:
    // Converts frame into image, (re)allocating image as RGB888 of the frame's size when its
    // size or format differ. False when no conversion context could be made.
    bool toRgb(const AVFrame* frame, QImage& image);
    // Converts image (RGB888, the frame's size) back into the frame's own pixel format; the
    // frame is made writable first. False when no conversion context could be made or the
    // frame's buffer could not be made writable.
    bool fromRgb(const QImage& image, AVFrame* frame);
    // A deep copy of the frame as an RGB888 image no larger than maxWidth x maxHeight
    // (0 = no limit), keeping the frame's shape. A null image on failure.
    QImage snapshot(const AVFrame* frame, int maxWidth = 0, int maxHeight = 0);

private:
    bool makeWritableWithoutCopy(AVFrame* frame);

    struct PoolDeleter {
        void operator()(AVBufferPool* p) const;
    };
    ff::SwsPtr m_to, m_from, m_snapshot;
    // Picture buffers for written-back frames; a buffer returns here when the last user (the
    // filters, the encoder) lets go of it, also after this converter is gone.
    std::unique_ptr<AVBufferPool, PoolDeleter> m_pool;
    int m_poolSize = 0;
    std::vector<int16_t> m_scratch;
};

} // namespace quarn
