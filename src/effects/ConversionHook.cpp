#include "effects/ConversionHook.h"

#include <QImage>

#include <stdexcept>
#include <string>

namespace quarn {

TCustomHookEvent CCAVCCustomHook(JobOfTask jobOfTask) {
    return [jobOfTask = std::move(jobOfTask)](TFFmpegVCL*, THookInfo* info) {
        if (info == nullptr || info->Bitmap == nullptr || info->Bitmap->isNull()) {
            return;
        }
        const JobEdits* job = jobOfTask ? jobOfTask(info->TaskIndex) : nullptr;
        if (job == nullptr) {
            // A hooked task without a job is a wiring fault; say so in the encoder's log rather
            // than pass a frame through the RGB round trip for nothing.
            throw std::runtime_error("no job for task " + std::to_string(info->TaskIndex));
        }
        QImage& image = *info->Bitmap;
        // ApplyJobEdits paints the text colour as R, G, B; the encoder's picture is RGB24.
        if (image.format() != QImage::Format_RGB888) {
            throw std::runtime_error("the frame picture is not 24-bit RGB");
        }
        // bits() on the encoder's own, unshared picture: no copy is made.
        const FramePicture picture{image.bits(), image.width(), image.height(),
                                   static_cast<int>(image.bytesPerLine())};
        ApplyJobEdits(picture, *job);
    };
}

} // namespace quarn
