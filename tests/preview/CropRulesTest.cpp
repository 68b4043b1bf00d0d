// The crop editor's arithmetic by table: fitting a picture (also the progress window's), the image
// rectangle, the clamps after a drag, the spin edits' steps and what OK stores.
#include "preview/CropRules.h"
#include "preview/PictureFit.h"

#include <gtest/gtest.h>

using namespace quarn;

namespace {

struct FitCase {
    const char* what;
    QSize frame;
    QRect target;
    QRect fitted;
};

TEST(CropRules, FitByTable) {
    const QRect preview(0, 0, CropPreviewWidth, CropPreviewHeight);
    const FitCase cases[] = {
        // Full width, (253 - 208) / 2 = 22.5 free above and below: ties go to the even 22.
        {"740x416", {740, 416}, preview, {0, 22, 370, 209}},
        {"1280x720", {1280, 720}, preview, {0, 22, 370, 209}},
        // Full height, (370 - 142.3) / 2 = 113.8 free at the sides.
        {"portrait 720x1280", {720, 1280}, preview, {114, 0, 142, 253}},
        // (253 - 250) / 2 = 1.5: the tie goes to the even 2.
        {"370x250", {370, 250}, preview, {0, 2, 370, 249}},
        {"exact", {370, 253}, preview, {0, 0, 370, 253}},
        {"no video", {0, 0}, preview, {}},
        {"placed in a window", {740, 416}, {10, 20, 370, 253}, {10, 42, 370, 209}},
        // The progress window's 389 x 210 picture: full height, 8-pixel margins each side ...
        {"progress 1280x720", {1280, 720}, {0, 0, 389, 210}, {8, 0, 373, 210}},
        // ... and bars above and below for a wide one: (210 - 100 / (320 / 389)) / 2 = 44.2.
        {"progress 320x100", {320, 100}, {0, 0, 389, 210}, {0, 44, 389, 122}},
        {"progress, no picture", {}, {0, 0, 389, 210}, {}},
    };
    for (const FitCase& c : cases) {
        EXPECT_EQ(fittedRect(c.frame, c.target), c.fitted) << c.what;
    }
}

TEST(CropRules, ImageRectangleIsTheFitShrunkByOnePixel) {
    const QRect preview(10, 20, CropPreviewWidth, CropPreviewHeight);
    EXPECT_EQ(cropImageRect({740, 416}, preview), QRect(11, 43, 368, 207));
    EXPECT_EQ(cropImageRect({1280, 720}, preview), QRect(11, 43, 368, 207));
    EXPECT_EQ(cropImageRect({720, 1280}, preview), QRect(125, 21, 140, 251));
    EXPECT_TRUE(cropImageRect({0, 0}, preview).isEmpty());
}

TEST(CropRules, TrackerBoundsAndMarginsAreInverse) {
    const QRect image(11, 43, 368, 207);
    const TCropMargins m{5, 7, 3, 9};
    const QRect bounds = cropTrackerBounds(image, m);
    EXPECT_EQ(bounds, QRect(14, 48, 356, 195));
    EXPECT_EQ(cropMarginsOf(bounds, image), m);
    EXPECT_EQ(cropTrackerBounds(image, {}), image);
    // An outer edge beyond the image shows a margin of 0.
    EXPECT_EQ(cropMarginsOf(QRect(9, 41, 372, 211), image), TCropMargins{});
}

struct DragCase {
    const char* what;
    QRect bounds;
    QPoint anchor;
    int shownLeft;
    TDragMode mode;
    QRect expected;
};

TEST(CropRules, ClampsAfterADragByTable) {
    // Right edge 379 and bottom 250, exclusive.
    const QRect image(11, 43, 368, 207);
    const DragCase cases[] = {
        {"inside, nothing to do", {31, 63, 100, 80}, {31, 63}, 20, dmMove, {31, 63, 100, 80}},
        {"hovering", {31, 63, 100, 80}, {0, 0}, 20, dmNone, {31, 63, 100, 80}},
        {"moved past the left edge: back to the Left shown",
         {5, 63, 100, 80},
         {31, 63},
         4,
         dmMove,
         {15, 63, 100, 80}},
        {"moved onto the left edge", {11, 63, 100, 80}, {31, 63}, 1, dmMove, {12, 63, 100, 80}},
        {"left edge pulled past: stops at the edge, right stays",
         {5, 63, 126, 80},
         {31, 63},
         4,
         dmLeft,
         {11, 63, 120, 80}},
        {"top-left corner pulled past both",
         {5, 40, 126, 103},
         {31, 63},
         4,
         dmTopLeft,
         {11, 43, 120, 100}},
        {"bottom-left corner pulled past the left",
         {2, 63, 129, 80},
         {31, 63},
         4,
         dmBottomLeft,
         {11, 63, 120, 80}},
        {"moved past the top edge: top at the image's top",
         {31, 40, 100, 80},
         {31, 63},
         20,
         dmMove,
         {31, 43, 100, 80}},
        {"top edge pulled past: bottom stays",
         {31, 40, 100, 103},
         {31, 63},
         20,
         dmTop,
         {31, 43, 100, 100}},
        {"top-right corner pulled past the top",
         {31, 30, 100, 113},
         {31, 63},
         20,
         dmTopRight,
         {31, 43, 100, 100}},
        {"moved past the right edge: back to the anchor, stretched",
         {300, 63, 100, 80},
         {250, 63},
         20,
         dmMove,
         {250, 63, 129, 80}},
        {"overhanging the right edge by 2 is left",
         {281, 63, 100, 80},
         {250, 63},
         20,
         dmMove,
         {281, 63, 100, 80}},
        {"overhanging by 3 is not", {282, 63, 100, 80}, {250, 63}, 20, dmMove, {250, 63, 129, 80}},
        {"right edge pulled past", {31, 63, 400, 80}, {31, 63}, 20, dmRight, {31, 63, 348, 80}},
        {"moved past the bottom edge",
         {31, 200, 100, 80},
         {31, 150},
         20,
         dmMove,
         {31, 150, 100, 100}},
        {"bottom-right corner pulled past both",
         {31, 63, 400, 300},
         {31, 63},
         20,
         dmBottomRight,
         {31, 63, 348, 187}},
    };
    for (const DragCase& c : cases) {
        const TCropDrag d = cropAfterDrag(c.bounds, image, c.anchor, c.shownLeft, c.mode);
        EXPECT_EQ(d.bounds, c.expected) << c.what;
        EXPECT_EQ(d.margins, cropMarginsOf(c.expected, image)) << c.what;
    }
    // The margins read from a clamped drag past the right edge.
    const TCropDrag right = cropAfterDrag({300, 63, 100, 80}, image, {250, 63}, 20, dmMove);
    EXPECT_EQ(right.margins, (TCropMargins{20, 107, 239, 0}));
}

struct StepCase {
    const char* what;
    int trackerSize, last, changed;
    bool lead;
    int leadValue, trailValue;
    bool refused;
    int value, start, size;
};

TEST(CropRules, MarginStepsByTable) {
    // One axis of the image rectangle: starts at 43, 207 long.
    const StepCase cases[] = {
        {"Up 0 -> 1", 207, 0, 1, true, 1, 0, false, 1, 44, 206},
        {"Down 5 -> 6 with Up 10", 192, 5, 6, false, 10, 6, false, 6, 53, 191},
        {"growing at the minimum is refused", 10, 20, 21, true, 21, 177, true, 20, 0, 0},
        {"Down growing at the minimum is refused", 10, 177, 178, false, 20, 178, true, 177, 0, 0},
        {"shrinking at the minimum is allowed", 10, 20, 19, true, 19, 177, false, 19, 62, 11},
        {"below 0 shows 0", 207, 0, -1, true, -1, 0, false, 0, 43, 207},
        {"a page step stops at the minimum", 20, 100, 115, true, 115, 87, false, 110, 153, 10},
    };
    for (const StepCase& c : cases) {
        const TMarginStep s = cropMarginStep(c.trackerSize, c.last, c.changed, c.lead, c.leadValue,
                                             c.trailValue, 43, 207);
        EXPECT_EQ(s.refused, c.refused) << c.what;
        EXPECT_EQ(s.value, c.value) << c.what;
        if (!c.refused) {
            EXPECT_EQ(s.start, c.start) << c.what;
            EXPECT_EQ(s.size, c.size) << c.what;
        }
    }
}

struct ScaleCase {
    int preview, imageSize, sourceSize, expected;
};

TEST(CropRules, SourceMarginsByTable) {
    const ScaleCase cases[] = {
        {3, 368, 736, 6},    // factor 2
        {3, 368, 552, 4},    // 4.5 rounds to 4
        {3, 368, 589, 4},    // about 4.80 rounds to 5, then made even
        {3, 368, 368, 2},    // equal sizes: unchanged, then made even
        {4, 368, 368, 4},    //
        {0, 368, 1280, 0},   //
        {12, 207, 720, 42},  // 41.7
        {12, 368, 1280, 42}, // 41.7
        {1, 368, 1280, 2},   // 3.48 rounds to 3, then made even
        {3, 200, 500, 8},    // 7.5 rounds to 8
    };
    for (const ScaleCase& c : cases) {
        EXPECT_EQ(cropSourceMargin(c.preview, c.imageSize, c.sourceSize), c.expected)
            << c.preview << " of " << c.imageSize << " for " << c.sourceSize;
    }
}

TEST(CropRules, CommitByTable) {
    const TCropMargins shown{12, 11, 3, 0};
    const auto ok = cropCommit(true, true, shown, {368, 207}, {736, 414});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->preview, shown);
    EXPECT_EQ(ok->source, (TCropMargins{24, 22, 6, 0}));

    // A file that could not be opened, or whose frame size is unknown: nothing to store.
    EXPECT_FALSE(cropCommit(false, true, shown, {368, 207}, {736, 414}));
    EXPECT_FALSE(cropCommit(false, false, shown, {}, {}));
    EXPECT_FALSE(cropCommit(true, true, shown, {}, {736, 414}));
    EXPECT_FALSE(cropCommit(true, true, shown, {368, 207}, {}));

    // No video: zero margins everywhere.
    const auto none = cropCommit(true, false, shown, {}, {});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->preview, TCropMargins{});
    EXPECT_EQ(none->source, TCropMargins{});
}

TEST(CropRules, DetectedBarsShownAndCommittedByTable) {
    // A 1920x1080 film with 138-pixel bars, shown in a 368x207 image: 26.45 preview pixels.
    const QSize image(368, 207), source(1920, 1080);
    const TCropMargins bars{138, 138, 0, 0};
    const TCropMargins shown = cropPreviewMargins(bars, image, source);
    EXPECT_EQ(shown, (TCropMargins{26, 26, 0, 0}));
    // Same sizes: unchanged; pillarbox bars scale across; unknown sizes: none.
    EXPECT_EQ(cropPreviewMargins({4, 6, 8, 10}, source, source), (TCropMargins{4, 6, 8, 10}));
    EXPECT_EQ(cropPreviewMargins({0, 0, 240, 240}, image, source), (TCropMargins{0, 0, 46, 46}));
    EXPECT_EQ(cropPreviewMargins(bars, {}, source), TCropMargins{});

    const TCropCommit detected{shown, bars};
    struct Case {
        const char* what;
        TCropMargins shown;
        TCropMargins source;
    };
    const Case cases[] = {
        // Accepted as found: the bars themselves, not 26 preview pixels scaled back (136).
        {"accepted", shown, bars},
        // Moved by the user afterwards: scaled from the preview as ever.
        {"moved", {27, 26, 0, 0}, {140, 136, 0, 0}},
    };
    for (const Case& c : cases) {
        const auto ok = cropCommit(true, true, c.shown, image, source, detected);
        ASSERT_TRUE(ok) << c.what;
        EXPECT_EQ(ok->preview, c.shown) << c.what;
        EXPECT_EQ(ok->source, c.source) << c.what;
    }
    // A file that could not be opened stores nothing, detected or not.
    EXPECT_FALSE(cropCommit(false, true, shown, image, source, detected));
}

} // namespace

namespace {

// The spin edits count the source's pixels: a step from any margin they show moves the tracker
// by at least one preview pixel, up and down, and what they show maps back to what the tracker
// shows within the pixel the source's even margins may drop.
TEST(CropRules, SourceStepsMoveThePreview) {
    const QSize cases[] = {{184, 414}, {207, 414}, {209, 1080}, {370, 1920},
                           {370, 370}, {209, 240}, {142, 1280}};
    for (const QSize& c : cases) {
        const int image = c.width(), source = c.height();
        for (int preview = 0; preview < image / 2; ++preview) {
            const int shown = cropSourceMargin(preview, image, source);
            const int back = cropPreviewMargin(shown, image, source);
            EXPECT_NEAR(back, preview, 1) << preview << " at " << image << " of " << source;
            const int up = cropSourceStepped(shown, 1, image, source);
            EXPECT_GT(cropPreviewMargin(up, image, source), back)
                << preview << " at " << image << " of " << source;
            EXPECT_EQ(up % 2, 0);
            if (shown > 0) {
                const int down = cropSourceStepped(shown, -1, image, source);
                EXPECT_LT(cropPreviewMargin(down, image, source), back)
                    << preview << " at " << image << " of " << source;
                EXPECT_GE(down, 0);
            }
        }
    }
    EXPECT_EQ(cropSourceStepped(0, -1, 184, 414), 0);
}

} // namespace
