#include "media/FrameConvert.h"

namespace quarn {

namespace {

// Same-size conversions: the flags only choose how chroma is interpolated.
constexpr int kFlags = SWS_BILINEAR;

SwsContext* cached(ff::SwsPtr& slot, int sw, int sh, AVPixelFormat sf, int dw, int dh,
                   AVPixelFormat df) {
    SwsContext* ctx = sws_getCachedContext(slot.release(), sw, sh, sf, dw, dh, df, kFlags, nullptr,
                                           nullptr, nullptr);
    slot.reset(ctx);
    return ctx;
}

} // namespace

bool RgbConverter::toRgb(const AVFrame* frame, QImage& image) {
    if (image.width() != frame->width || image.height() != frame->height ||
        image.format() != QImage::Format_RGB888) {
        image = QImage(frame->width, frame->height, QImage::Format_RGB888);
        if (image.isNull()) {
            return false;
        }
    }
    SwsContext* ctx = cached(m_to, frame->width, frame->height, AVPixelFormat(frame->format),
                             frame->width, frame->height, AV_PIX_FMT_RGB24);
    if (!ctx) {
        return false;
    }
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(ctx, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return true;
}

bool RgbConverter::fromRgb(const QImage& image, AVFrame* frame) {
    if (image.width() != frame->width || image.height() != frame->height ||
        image.format() != QImage::Format_RGB888) {
        return false;
    }
    SwsContext* ctx = cached(m_from, frame->width, frame->height, AV_PIX_FMT_RGB24, frame->width,
                             frame->height, AVPixelFormat(frame->format));
    if (!ctx || av_frame_make_writable(frame) < 0) {
        return false;
    }
    const uint8_t* src[4] = {image.constBits(), nullptr, nullptr, nullptr};
    int srcStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(ctx, src, srcStride, 0, frame->height, frame->data, frame->linesize);
    return true;
}

QImage RgbConverter::snapshot(const AVFrame* frame, int maxWidth, int maxHeight) {
    int w = frame->width, h = frame->height;
    if (w <= 0 || h <= 0) {
        return {};
    }
    if (maxWidth > 0 && w > maxWidth) {
        h = std::max(1, int(int64_t(h) * maxWidth / w));
        w = maxWidth;
    }
    if (maxHeight > 0 && h > maxHeight) {
        w = std::max(1, int(int64_t(w) * maxHeight / h));
        h = maxHeight;
    }
    QImage image(w, h, QImage::Format_RGB888);
    SwsContext* ctx = cached(m_snapshot, frame->width, frame->height, AVPixelFormat(frame->format),
                             w, h, AV_PIX_FMT_RGB24);
    if (!ctx || image.isNull()) {
        return {};
    }
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(ctx, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return image;
}

} // namespace quarn
