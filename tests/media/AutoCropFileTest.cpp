// Automatic crop on real files: the probe's frames sampled over each fixture, measured for black
// bars. The bars are found within 2 pixels, and nothing is cropped where there are none.
#include "Fixtures.h"

#include "media/LinkedEngine.h"
#include "media/TAVProbe.h"
#include "preview/AutoCrop.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quarn;

namespace {

struct FileCase {
    const char* what;
    QString file;
    TCropMargins bars; // Up, Down, Left, Right
};

TEST(AutoCropFile, BarsByTable) {
    const FileCase cases[] = {
        {"letterboxed", fixtures::letterbox320x240(), {52, 52, 0, 0}},
        {"pillarboxed", fixtures::pillarbox320x240(), {0, 0, 40, 40}},
        {"both", fixtures::windowbox320x240(), {40, 50, 34, 36}},
        {"none", fixtures::h264AacMp4(), {0, 0, 0, 0}},
        {"dark opening", fixtures::darkOpening320x240(), {52, 52, 0, 0}},
    };
    for (const FileCase& c : cases) {
        const auto probe = linkedEngine().createProbe();
        ASSERT_TRUE(probe->LoadFile(c.file)) << c.what;
        const QList<QImage> frames = probe->SampleFrames(AutoCropSamples);
        ASSERT_EQ(frames.size(), AutoCropSamples) << c.what;
        const TCropMargins found = detectCropBars(frames);
        const int got[] = {found.Up, found.Down, found.Left, found.Right};
        const int want[] = {c.bars.Up, c.bars.Down, c.bars.Left, c.bars.Right};
        for (int side = 0; side < 4; ++side) {
            // Never into the picture, at most 2 pixels of bar left, even.
            EXPECT_LE(got[side], want[side]) << c.what << " side " << side;
            EXPECT_GE(got[side], want[side] - 2) << c.what << " side " << side;
            EXPECT_EQ(got[side] % 2, 0) << c.what << " side " << side;
            if (want[side] == 0) {
                EXPECT_EQ(got[side], 0) << c.what << " side " << side;
            }
        }
    }
}

TEST(AutoCropFile, SamplesSpreadOverTheFileAndNoneWithoutPicture) {
    const auto probe = linkedEngine().createProbe();
    // The dark opening takes 2 s of 5: of 10 samples, the first 4 are night, the rest film.
    ASSERT_TRUE(probe->LoadFile(fixtures::darkOpening320x240()));
    const QList<QImage> frames = probe->SampleFrames(10);
    ASSERT_EQ(frames.size(), 10);
    for (int i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].format(), QImage::Format_Grayscale8);
        EXPECT_EQ(frames[i].size(), QSize(320, 240));
        EXPECT_EQ(darkFrame(frames[i]), i < 4) << "sample " << i;
    }
    std::atomic<bool> stop{true};
    EXPECT_TRUE(probe->SampleFrames(10, &stop).isEmpty());
    ASSERT_TRUE(probe->LoadFile(fixtures::audioOnlyMp3()));
    EXPECT_TRUE(probe->SampleFrames(4).isEmpty());
}

} // namespace
