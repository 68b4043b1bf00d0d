#include "effects/JobEdits.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace quarn {
namespace {

QByteArray watermarkImageFormat(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        return "png";
    }
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        return "jpeg";
    }
    return "bmp";
}

// A decoded watermark image: its colours and, for a PNG picture with transparent parts, the
// opacity of each pixel (null when every pixel is opaque, and for bitmaps and JPEG pictures).
struct WatermarkImage {
    QImage colours; // Format_RGB888
    QImage opacity; // Format_Grayscale8, one byte a pixel
};

// Reads a picture with an alpha channel into its colours, as they are before any blending,
// and its opacity.
WatermarkImage splitAlpha(const QImage& picture) {
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    WatermarkImage split{QImage(rgba.size(), QImage::Format_RGB888),
                         QImage(rgba.size(), QImage::Format_Grayscale8)};
    bool opaque = true;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* from = rgba.constScanLine(y);
        uchar* colours = split.colours.scanLine(y);
        uchar* opacity = split.opacity.scanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            std::copy_n(from + 4 * x, 3, colours + 3 * x);
            opacity[x] = from[4 * x + 3];
            opaque = opaque && opacity[x] == 255;
        }
    }
    if (opaque) {
        split.opacity = QImage();
    }
    return split;
}

// Decoded watermark images, so that a conversion does not decode the same file for every frame.
// The file itself is still read for every frame and its bytes compared with those the cached
// picture came from: a file removed, replaced or rewritten during a conversion behaves exactly
// as if it were decoded anew each time, whatever the resolution of the file system's clock.
// Shared by the encoder's worker and the previews' video threads, hence the mutex; it is held
// only to look up and to store, never while reading or decoding a file.
class WatermarkImageCache {
public:
    // Returns the image; throws std::runtime_error when it cannot be read as the picture its
    // name says. The picture is shared through shared_ptr rather than QImage's own implicit
    // sharing, so that its release by another thread is ordered by the standard library's
    // atomics.
    std::shared_ptr<const WatermarkImage> image(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(
                QCoreApplication::translate("quarn::JobEdits",
                                            "Cannot open the watermark image \"%1\": %2")
                    .arg(path, file.errorString())
                    .toStdString());
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            throw std::runtime_error(
                QCoreApplication::translate("quarn::JobEdits",
                                            "Cannot read the watermark image \"%1\": %2")
                    .arg(path, file.errorString())
                    .toStdString());
        }
        file.close();

        {
            const std::lock_guard lock(m_mutex);
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->path == path && it->bytes == bytes) {
                    m_entries.splice(m_entries.begin(), m_entries, it);
                    return it->image;
                }
            }
        }

        auto decoded = std::make_shared<const WatermarkImage>(decode(path, bytes));
        const std::lock_guard lock(m_mutex);
        m_entries.remove_if([&](const Entry& e) { return e.path == path; });
        // Deep copies: the cache's texts and bytes share no reference count with the caller's.
        m_entries.push_front(Entry{QString(path.constData(), path.size()),
                                   QByteArray(bytes.constData(), bytes.size()), decoded});
        if (m_entries.size() > kMaxEntries) {
            m_entries.pop_back();
        }
        return decoded;
    }

private:
    struct Entry {
        QString path;
        QByteArray bytes; // the file as read
        std::shared_ptr<const WatermarkImage> image;
    };
    static constexpr std::size_t kMaxEntries = 4;

    static WatermarkImage decode(const QString& path, QByteArray bytes) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // Windows bitmaps of any colour depth, and the PNG and JPEG pictures users pick first;
        // the name's extension says which, with no guessing from the content.
        QImageReader reader(&buffer, watermarkImageFormat(path));
        reader.setAutoDetectImageFormat(false);
        reader.setDecideFormatFromContent(false);
        QImage image = reader.read();
        if (image.isNull()) {
            throw std::runtime_error(
                QCoreApplication::translate(
                    "quarn::JobEdits", "Cannot read the watermark image \"%1\" as a picture: %2")
                    .arg(path, reader.errorString())
                    .toStdString());
        }
        // A PNG picture's transparent parts let the frame show through; bitmaps and JPEG
        // pictures cover their whole rectangle.
        if (image.hasAlphaChannel() && watermarkImageFormat(path) == "png") {
            return splitAlpha(image);
        }
        return WatermarkImage{image.convertToFormat(QImage::Format_RGB888), QImage()};
    }

    std::mutex m_mutex;
    std::list<Entry> m_entries; // most recently used first
};

WatermarkImageCache& imageCache() {
    static WatermarkImageCache cache;
    return cache;
}

void drawText(const FramePicture& picture, const JobEdits& job) {
    QImage canvas(picture.bits, picture.width, picture.height, picture.stride,
                  QImage::Format_RGB888);
    QFont font = job.WaterFont;
    if (font.pointSizeF() > 0) {
        // Points at 96 dots per inch, whatever the display: 12 points are 16 pixels.
        font.setPixelSize(qMax(1, qRound(font.pointSizeF() * 96.0 / 72.0)));
    }
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(job.WaterFontColor);
    painter.setBackgroundMode(Qt::TransparentMode);
    // drawText places the baseline; the position names the top of the character cell.
    const QFontMetrics metrics(font, &canvas);
    painter.drawText(QPoint(job.WaterTextLeft, job.WaterTextTop + metrics.ascent()), job.WaterText);
}

void blendImage(const FramePicture& picture, const JobEdits& job, const WatermarkImage& image) {
    // BlendImage only reads the image, so handing it the shared pixels does not detach them.
    const QImage& colours = image.colours;
    const FramePicture source{const_cast<std::uint8_t*>(colours.constBits()), colours.width(),
                              colours.height(), static_cast<int>(colours.bytesPerLine())};
    const OpacityMask opacity{image.opacity.constBits(),
                              static_cast<int>(image.opacity.bytesPerLine())};
    BlendImage(picture, source, job.WaterImageLeft, job.WaterImageTop, job.WaterImageAlpha,
               job.WaterImageMode, image.opacity.isNull() ? nullptr : &opacity);
}

void adjustColours(const FramePicture& picture, const JobEdits& job) {
    if (job.Brightness != 255 || job.Contrast != 0 || job.Saturation != 255) {
        ApplyColorAdjust(picture, job.Brightness, job.Contrast, job.Saturation);
    }
    if (job.Exposure != 0) {
        ApplyExposure(picture, static_cast<float>(job.Exposure));
    }
}

} // namespace

bool hasEdits(const JobEdits& job) {
    return job.Brightness != 255 || job.Contrast != 0 || job.Saturation != 255 ||
           job.Exposure != 0 || !job.WaterText.isEmpty() || !job.WaterImage.isEmpty();
}

QString watermarkImageProblem(const QString& path) {
    try {
        imageCache().image(path);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

void ApplyJobEdits(const FramePicture& picture, const JobEdits& job) {
    if (picture.bits == nullptr || picture.width <= 0 || picture.height <= 0) {
        return;
    }
    // Read the image first: when it fails, nothing has been drawn yet, so a caller that shows
    // the picture anyway (a preview) shows it as decoded, like the encoder does.
    std::shared_ptr<const WatermarkImage> image;
    if (!job.WaterImage.isEmpty()) {
        image = imageCache().image(job.WaterImage);
    }
    const auto text = [&] {
        if (!job.WaterText.isEmpty()) {
            drawText(picture, job);
        }
    };
    const auto watermark = [&] {
        if (image) {
            blendImage(picture, job, *image);
        }
    };
    const auto colour = [&] { adjustColours(picture, job); };

    if (!job.ProcessText && !job.ProcessImage) {
        colour();
        text();
        watermark();
    } else if (job.ProcessText && !job.ProcessImage) {
        text();
        colour();
        watermark();
    } else if (!job.ProcessText && job.ProcessImage) {
        watermark();
        colour();
        text();
    } else {
        text();
        watermark();
        colour();
    }
}

} // namespace quarn
