#include "media/FrameConvert.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace quarn {

namespace {

// Same-size conversions: the flags only choose how chroma is interpolated. The fast one lets
// swscale use its dedicated YUV -> RGB converters, twice as fast as the generic path.
constexpr int kFlags = SWS_FAST_BILINEAR;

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

namespace {

// RGB24 -> YUV 4:2:0 with limited range and BT.601 weights, the same conversion swscale makes
// by default, in plain loops the compiler vectorises: about three times faster than the
// generic scaler path swscale takes for this pair, which matters at one call per hooked frame.
// The row loops are compiled twice, for AVX2 and for any x86-64, and picked at run time: only
// with AVX2's shuffles does the compiler vectorise the three-byte pixel loads.
// Sanitizer builds leave this out: the run-time pick (an ifunc resolver) runs before the
// sanitizer's own start-up and would crash in instrumented code.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__) &&                   \
    !defined(__SANITIZE_ADDRESS__)
#define QUARN_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define QUARN_PIXEL_LOOP
#endif

QUARN_PIXEL_LOOP void lumaRow(const uint8_t* __restrict s, uint8_t* __restrict d, int w) {
    for (int x = 0; x < w; ++x) {
        const int r = s[3 * x], g = s[3 * x + 1], b = s[3 * x + 2];
        d[x] = uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    }
}

// Vertical sums of two RGB rows, one plane per channel.
QUARN_PIXEL_LOOP void sumRows(const uint8_t* __restrict s0, const uint8_t* __restrict s1,
                              int16_t* __restrict r, int16_t* __restrict g, int16_t* __restrict b,
                              int w) {
    for (int x = 0; x < w; ++x) {
        r[x] = int16_t(s0[3 * x] + s1[3 * x]);
        g[x] = int16_t(s0[3 * x + 1] + s1[3 * x + 1]);
        b[x] = int16_t(s0[3 * x + 2] + s1[3 * x + 2]);
    }
}

// Chroma of n 2x2 blocks from the vertical sums: sums of four pixels, so the weights carry two
// more bits of shift.
QUARN_PIXEL_LOOP void chromaRow(const int16_t* __restrict rs, const int16_t* __restrict gs,
                                const int16_t* __restrict bs, uint8_t* __restrict du,
                                uint8_t* __restrict dv, int n) {
    for (int x = 0; x < n; ++x) {
        const int r = rs[2 * x] + rs[2 * x + 1];
        const int g = gs[2 * x] + gs[2 * x + 1];
        const int b = bs[2 * x] + bs[2 * x + 1];
        du[x] = uint8_t(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
        dv[x] = uint8_t(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
    }
}

// RGB24 -> YUV 4:2:0 with limited range and BT.601 weights, the same conversion swscale makes
// by default, in loops the compiler vectorises: several times faster than the generic scaler
// path swscale takes for this pair, which matters at one call per hooked frame.
void rgbToYuv420p(const uint8_t* rgb, int stride, int w, int h, AVFrame* f,
                  std::vector<int16_t>& scratch) {
    for (int y = 0; y < h; ++y) {
        lumaRow(rgb + ptrdiff_t(y) * stride, f->data[0] + ptrdiff_t(y) * f->linesize[0], w);
    }
    // One spare column, so an odd last column pairs with itself.
    const int padded = w + (w % 2);
    scratch.resize(size_t(3 * padded));
    int16_t* r = scratch.data();
    int16_t* g = r + padded;
    int16_t* b = g + padded;
    const int ch = (h + 1) / 2;
    for (int y = 0; y < ch; ++y) {
        const uint8_t* s0 = rgb + ptrdiff_t(2 * y) * stride;
        const uint8_t* s1 = 2 * y + 1 < h ? s0 + stride : s0;
        sumRows(s0, s1, r, g, b, w);
        if (w % 2) {
            r[w] = r[w - 1];
            g[w] = g[w - 1];
            b[w] = b[w - 1];
        }
        chromaRow(r, g, b, f->data[1] + ptrdiff_t(y) * f->linesize[1],
                  f->data[2] + ptrdiff_t(y) * f->linesize[2], padded / 2);
    }
}

} // namespace

void RgbConverter::PoolDeleter::operator()(AVBufferPool* p) const {
    av_buffer_pool_uninit(&p);
}

// A writable buffer for the frame's picture without copying pixels that are about to be
// overwritten (a decoder may still hold the decoded buffer as a reference picture). Buffers
// come from a pool: a fresh multi-megabyte allocation per frame costs more than the
// conversion.
bool RgbConverter::makeWritableWithoutCopy(AVFrame* frame) {
    if (av_frame_is_writable(frame)) {
        return true;
    }
    const auto format = AVPixelFormat(frame->format);
    const int size = av_image_get_buffer_size(format, frame->width, frame->height, 64);
    if (size <= 0) {
        return false;
    }
    if (!m_pool || m_poolSize != size) {
        m_pool.reset(av_buffer_pool_init(size_t(size) + 64, nullptr));
        m_poolSize = size;
    }
    ff::FramePtr fresh = ff::makeFrame();
    AVBufferRef* buf = m_pool ? av_buffer_pool_get(m_pool.get()) : nullptr;
    if (!fresh || !buf) {
        av_buffer_unref(&buf);
        return false;
    }
    fresh->buf[0] = buf;
    fresh->format = frame->format;
    fresh->width = frame->width;
    fresh->height = frame->height;
    uint8_t* aligned = reinterpret_cast<uint8_t*>((uintptr_t(buf->data) + 63) & ~uintptr_t(63));
    if (av_image_fill_arrays(fresh->data, fresh->linesize, aligned, format, frame->width,
                             frame->height, 64) < 0 ||
        av_frame_copy_props(fresh.get(), frame) < 0) {
        return false;
    }
    av_frame_unref(frame);
    av_frame_move_ref(frame, fresh.get());
    return true;
}

bool RgbConverter::fromRgb(const QImage& image, AVFrame* frame) {
    if (image.width() != frame->width || image.height() != frame->height ||
        image.format() != QImage::Format_RGB888) {
        return false;
    }
    if (frame->format == AV_PIX_FMT_YUV420P) {
        if (!makeWritableWithoutCopy(frame)) {
            return false;
        }
        rgbToYuv420p(image.constBits(), int(image.bytesPerLine()), frame->width, frame->height,
                     frame, m_scratch);
        return true;
    }
    SwsContext* ctx = cached(m_from, frame->width, frame->height, AV_PIX_FMT_RGB24, frame->width,
                             frame->height, AVPixelFormat(frame->format));
    if (!ctx || !makeWritableWithoutCopy(frame)) {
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
