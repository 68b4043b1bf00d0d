// Finding a film's black bars from sampled frames, by table: synthetic grey frames with bars,
// dark scenes, lit subtitles in a bar, noise, odd bar sizes.
#include "preview/AutoCrop.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace quarn;

namespace {

constexpr int W = 320, H = 240;

// A frame: black (grey 0) bars around a picture whose pixels vary between 60 and 220, like a
// film's; `picture` is where the picture is.
QImage framed(const QRect& picture, int seed = 1) {
    QImage f(W, H, QImage::Format_Grayscale8);
    f.fill(0);
    QRandomGenerator rng(seed);
    for (int y = picture.top(); y <= picture.bottom(); ++y) {
        uchar* p = f.scanLine(y);
        for (int x = picture.left(); x <= picture.right(); ++x) {
            p[x] = uchar(60 + rng.bounded(160));
        }
    }
    return f;
}

// Black with a small lit shape in the middle: a night scene.
QImage darkScene() {
    QImage f(W, H, QImage::Format_Grayscale8);
    f.fill(8);
    QPainter(&f).fillRect(QRect(150, 110, 20, 20), QColor(200, 200, 200));
    return f;
}

// A picture with a dark band along its own top: a sky at night, not a bar.
QImage darkTopOfPicture(const QRect& picture) {
    QImage f = framed(picture);
    QPainter(&f).fillRect(QRect(picture.left(), picture.top(), picture.width(), 40), Qt::black);
    return f;
}

// Bars with some coding noise (grey 0-20) and a lit subtitle line in the bottom bar.
QImage noisyWithSubtitle(const QRect& picture, int seed) {
    QImage f = framed(picture, seed);
    QRandomGenerator rng(seed + 100);
    for (int y = 0; y < H; ++y) {
        uchar* p = f.scanLine(y);
        for (int x = 0; x < W; ++x) {
            if (!picture.contains(x, y)) {
                p[x] = uchar(rng.bounded(21));
            }
        }
    }
    QPainter(&f).fillRect(QRect(100, picture.bottom() + 10, 120, 12), QColor(235, 235, 235));
    return f;
}

QList<QImage> times(int n, const std::function<QImage(int)>& make) {
    QList<QImage> frames;
    for (int i = 0; i < n; ++i) {
        frames << make(i);
    }
    return frames;
}

struct AutoCropCase {
    const char* what;
    QList<QImage> frames;
    TCropMargins bars; // Up, Down, Left, Right
};

TEST(AutoCrop, BarsByTable) {
    const QRect letterbox(0, 30, W, H - 60);    // 30 above and below
    const QRect pillarbox(40, 0, W - 80, H);    // 40 at left and right
    const QRect both(34, 40, W - 34 - 36, 150); // 40 above, 50 below, 34 left, 36 right
    const QRect odd(0, 27, W, H - 27 - 31);     // 27 above, 31 below
    const AutoCropCase cases[] = {
        {"letterboxed", times(8, [&](int i) { return framed(letterbox, i); }), {30, 30, 0, 0}},
        {"pillarboxed", times(8, [&](int i) { return framed(pillarbox, i); }), {0, 0, 40, 40}},
        {"both", times(8, [&](int i) { return framed(both, i); }), {40, 50, 34, 36}},
        {"no bars", times(8, [&](int i) { return framed(QRect(0, 0, W, H), i); }), {}},
        // Odd bars round down to even: never a row of picture lost.
        {"odd bars", times(5, [&](int i) { return framed(odd, i); }), {26, 30, 0, 0}},
        // The opening third is black or a night scene: left out, the rest decides.
        {"dark opening",
         times(9,
               [&](int i) {
                   return i < 2   ? QImage(framed(QRect()))
                          : i < 4 ? darkScene()
                                  : framed(letterbox, i);
               }),
         {30, 30, 0, 0}},
        {"all dark", times(6, [&](int) { return darkScene(); }), {}},
        {"nothing sampled", {}, {}},
        // A few frames whose picture is dark along its top do not crop the picture.
        {"dark sky in some frames",
         times(7,
               [&](int i) {
                   return i % 3 == 0 ? darkTopOfPicture(letterbox) : framed(letterbox, i);
               }),
         {30, 30, 0, 0}},
        {"dark sky where there are no bars",
         times(5,
               [&](int i) {
                   return i < 2 ? darkTopOfPicture(QRect(0, 0, W, H))
                                : framed(QRect(0, 0, W, H), i);
               }),
         {}},
        // Subtitles in the bottom bar of every other frame and noisy black: the bar holds in
        // most frames.
        {"noise and subtitles",
         times(
             9,
             [&](int i) { return i % 2 ? noisyWithSubtitle(letterbox, i) : framed(letterbox, i); }),
         {30, 30, 0, 0}},
    };
    for (const AutoCropCase& c : cases) {
        EXPECT_EQ(detectCropBars(c.frames), c.bars) << c.what;
    }
}

TEST(AutoCrop, OneFrameByTable) {
    struct Case {
        const char* what;
        QImage frame;
        TCropMargins bars;
        bool dark;
    };
    const Case cases[] = {
        {"both", framed(QRect(34, 40, 250, 150)), {40, 50, 34, 36}, false},
        {"black", framed(QRect()), {}, true},
        // Its lit square is too small to lift any row above the limit.
        {"night", darkScene(), {}, true},
        // A single lit row: a bar above and below it, and too little light to be a scene.
        {"one lit row", framed(QRect(0, 100, W, 1)), {100, 139, 0, 0}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frameBars(c.frame), c.bars) << c.what;
        EXPECT_EQ(darkFrame(c.frame), c.dark) << c.what;
    }
}

} // namespace
