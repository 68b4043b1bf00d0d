/*
 * Estimates how much memory a conversion's pictures take at once and compares it with what the
 * process can still take. pictureMemory multiplies frame sizes by the number of frames held at
 * once: the decoder's (decoderHeldFrames), a fixed six for the filters and the encoder queue, and
 * the encoder's (encoderHeldFrames). bytesPerPixel gives the size of one pixel. availableMemory
 * takes the least of the system's available memory, the process's data and address-space limits
 * and its version 2 control group's limit, read from /proc and /sys. pictureMemoryProblem joins
 * the two into a refusal text, or returns an empty string when the estimate fits.
 */
#include "media/PictureMemory.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>
#include <sys/resource.h>

namespace quarn {

namespace {

// Frames between the decoder and the encoder: the filters' and the encoder queue's.
constexpr int kFramesOnTheWay = 6;

// Negative sides count as 0. The product is taken in double, so 16000×16000 at 1.5 bytes gives
// 384000000 without an overflowing integer step.
int64_t frameBytes(int64_t width, int64_t height, double bytesPerPixel) {
    return int64_t(double(std::max<int64_t>(width, 0)) * double(std::max<int64_t>(height, 0)) *
                   bytesPerPixel);
}

// The first number after `key` in a "Key:   1234 kB" file, in bytes; -1 when absent.
int64_t kilobytesField(const char* file, const char* key) {
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray wanted(key);
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(wanted)) {
            bool ok = false;
            // Takes the first space-separated word after the key. For example, "MemAvailable:
            // 8000000 kB" gives 8000000 × 1024 = 8192000000 bytes. Only the first matching line is
            // read; if it does not parse, the result is -1.
            const qint64 kb = line.mid(wanted.size()).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kb * 1024 : -1;
        }
    }
    return -1;
}

int64_t numberIn(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    bool ok = false;
    const qint64 n = f.readAll().trimmed().toLongLong(&ok);
    return ok ? n : -1; // "max" reads as no limit
}

// What the process may still take under a resource limit, given what it uses now.
int64_t underLimit(int resource, int64_t inUse) {
    rlimit limit{};
    // A failed query or an unlimited soft limit sets no bound, so the std::min calls in
    // availableMemory ignore this limit.
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::numeric_limits<int64_t>::max();
    }
    // The soft limit minus current use, never below 0. An unknown use (-1) counts as 0, so a 4 GB
    // limit with unknown VmData leaves all 4 GB.
    return std::max<int64_t>(0, int64_t(limit.rlim_cur) - std::max<int64_t>(inUse, 0));
}

// What the process's control group (version 2) may still take.
int64_t underControlGroup() {
    QFile f(QStringLiteral("/proc/self/cgroup"));
    if (!f.open(QIODevice::ReadOnly)) {
        return std::numeric_limits<int64_t>::max();
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        // Only the unified hierarchy's line "0::<path>" is used; its path is relative to
        // /sys/fs/cgroup.
        if (line.startsWith("0::")) {
            const QString dir = QStringLiteral("/sys/fs/cgroup") + QString::fromUtf8(line.mid(3));
            const int64_t max = numberIn(dir + QStringLiteral("/memory.max"));
            const int64_t current = numberIn(dir + QStringLiteral("/memory.current"));
            // A memory.max of "max" does not parse and gives -1, so an unlimited group sets no
            // bound.
            if (max > 0 && current >= 0) {
                return std::max<int64_t>(0, max - current);
            }
        }
    }
    return std::numeric_limits<int64_t>::max();
}

QString gigabytes(int64_t bytes) {
    // One decimal in units of 10^9 bytes, e.g. 2500000000 gives "2.5 GB".
    return QStringLiteral("%1 GB").arg(double(bytes) / 1e9, 0, 'f', 1);
}

} // namespace

int64_t pictureMemory(const PictureLoad& load) {
    const int64_t source =
        frameBytes(load.sourceWidth, load.sourceHeight, load.sourceBytesPerPixel);
    // Without an output size, the encoder's frames are counted at the source size but in the
    // encoder's bytes per pixel.
    const int64_t output =
        load.outputWidth > 0 && load.outputHeight > 0
            ? frameBytes(load.outputWidth, load.outputHeight, load.outputBytesPerPixel)
            : frameBytes(load.sourceWidth, load.sourceHeight, load.outputBytesPerPixel);
    // The hook costs two 3-bytes-per-pixel pictures at the source size.
    const int64_t hook = load.hook ? frameBytes(load.sourceWidth, load.sourceHeight, 3) * 2 : 0;
    // Example: 1920×1080 at 1.5 bytes is 3110400 bytes a frame. With 4 threads the decoder holds
    // 24 frames and libx264 holds 84. That gives 3110400×24 + 3110400×(6+84) = 354585600 bytes.
    return source * load.decoderFrames + output * (kFramesOnTheWay + load.encoderFrames) + hook;
}

int encoderHeldFrames(const char* encoderName, int threads) {
    // At least one thread is counted, so zero or negative threads still give 2 frames.
    const int perThread = 2 * std::max(threads, 1);
    if (encoderName &&
        (std::strcmp(encoderName, "libx264") == 0 || std::strcmp(encoderName, "libx264rgb") == 0 ||
         std::strcmp(encoderName, "libx265") == 0)) {
        return 60 + 16 + perThread; // the slowest presets' look-ahead and B-frames
    }
    // Any other encoder, or a null name, holds 4 frames plus two per thread, e.g. 20 frames with 8
    // threads.
    return 4 + perThread;
}

int decoderHeldFrames(int threads) {
    return 16 + 2 * std::max(threads, 1);
}

double bytesPerPixel(int pixelFormat) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(pixelFormat));
    const int bits = desc ? av_get_padded_bits_per_pixel(desc) : 0;
    // Padded bits include padding bits: yuv420p's 12 bits give 1.5. An unknown format or zero bits
    // gives 4.0.
    return bits > 0 ? bits / 8.0 : 4.0;
}

int64_t availableMemory() {
    // Without a MemAvailable line, the system sets no bound, and the process limits and control
    // group decide.
    int64_t available = kilobytesField("/proc/meminfo", "MemAvailable:");
    if (available < 0) {
        available = std::numeric_limits<int64_t>::max();
    }
    // VmData is compared with RLIMIT_DATA and VmSize with RLIMIT_AS, both converted to bytes by
    // kilobytesField.
    available = std::min(available,
                         underLimit(RLIMIT_DATA, kilobytesField("/proc/self/status", "VmData:")));
    available =
        std::min(available, underLimit(RLIMIT_AS, kilobytesField("/proc/self/status", "VmSize:")));
    return std::min(available, underControlGroup());
}

QString pictureMemoryProblem(const PictureLoad& load, int64_t available) {
    const int64_t needed = pictureMemory(load);
    // An estimate equal to the available memory counts as fitting.
    if (needed <= available) {
        return {};
    }
    return QStringLiteral("The picture is %1×%2: converting it needs about %3 of memory at once, "
                          "more than the %4 this computer has free")
        .arg(load.sourceWidth)
        .arg(load.sourceHeight)
        .arg(gigabytes(needed), gigabytes(available));
}

} // namespace quarn
