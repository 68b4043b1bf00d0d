// The memory a conversion's pictures take, told before decoding: real sizes fit, declared sizes
// far beyond any real picture are refused with the size named.
#include "media/PictureMemory.h"

#include <gtest/gtest.h>

using namespace quarn;

namespace {

// Decimal gigabytes, matching the byte counts given as available memory.
constexpr int64_t GB = 1000 * 1000 * 1000;

// Each case gives a source size, an encoder, the memory available and whether it should fit. For
// example, 7680x4320 with libx264 fits in 8 GB but not in 2 GB.
TEST(PictureMemory, RealSizesFitAndHostileOnesAreRefusedWithTheSizeNamed) {
    const struct {
        int64_t width, height;
        const char* encoder;
        int64_t available;
        bool fits;
    } cases[] = {
        {1920, 1080, "libx264", 2 * GB, true},     {3840, 2160, "libx264", 4 * GB, true},
        {3840, 2160, "mpeg4", 1 * GB, true},       {7680, 4320, "libx264", 8 * GB, true},
        {7680, 4320, "libx264", 2 * GB, false},    {16000, 16000, "mpeg4", 8 * GB, false},
        {16000, 16000, "libx264", 24 * GB, false}, {65535, 65535, "mpeg4", 64 * GB, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.encoder);
        PictureLoad load;
        load.sourceWidth = c.width;
        load.sourceHeight = c.height;
        // Every case holds the same frame counts, so only the size, encoder and available memory
        // vary.
        load.decoderFrames = decoderHeldFrames(2);
        load.encoderFrames = encoderHeldFrames(c.encoder, 2);
        const QString problem = pictureMemoryProblem(load, c.available);
        EXPECT_EQ(problem.isEmpty(), c.fits) << problem.toStdString();
        if (!c.fits) {
            // A refusal must open by naming the declared size, for example "The picture is
            // 65535×65535: ".
            EXPECT_TRUE(problem.startsWith(
                QStringLiteral("The picture is %1×%2: ").arg(c.width).arg(c.height)))
                << problem.toStdString();
        }
    }
}

// pictureMemory must fall when the output is scaled down and fall again when mpeg4 replaces
// libx264. It must rise when the hook is enabled, and the host must report some available memory.
TEST(PictureMemory, TheOutputSizeTheEncoderAndTheHookCount) {
    PictureLoad load;
    load.sourceWidth = 3840;
    load.sourceHeight = 2160;
    load.decoderFrames = decoderHeldFrames(2);
    load.encoderFrames = encoderHeldFrames("libx264", 2);
    const int64_t full = pictureMemory(load);
    load.outputWidth = 1280;
    load.outputHeight = 720;
    const int64_t scaled = pictureMemory(load);
    EXPECT_LT(scaled, full);
    load.encoderFrames = encoderHeldFrames("mpeg4", 2);
    EXPECT_LT(pictureMemory(load), scaled);
    const int64_t withoutHook = pictureMemory(load);
    load.hook = true;
    EXPECT_GT(pictureMemory(load), withoutHook);
    EXPECT_GT(availableMemory(), 0);
}

} // namespace
