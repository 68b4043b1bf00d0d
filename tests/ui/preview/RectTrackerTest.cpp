// The rectangle tracker: hit testing and dragging by table, and the widget under real mouse
// events sent to its window.
#include "ui/preview/RectTracker.h"

#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace quarn;

namespace {

struct HitCase {
    QSize size;
    QPoint point;
    TDragMode zone;
};

// The table fits five-pixel grips: corners cover 0..4 and w-5..w-1 on each axis, and a middle grip
// starts at (w - 5) / 2 rounded down, which is 30 for a width of 65 and 29 for 64. Points from 2
// to w-3 on both axes are dmMove; the two-pixel band outside them is dmNone unless a grip covers
// it.
TEST(RectTrackerGeometry, HitTestByTable) {
    const QSize s65(65, 65);
    const QSize s64(64, 64);
    const QSize s10(10, 10);
    const HitCase cases[] = {
        // Corners.
        {s65, {0, 0}, dmTopLeft},
        {s65, {4, 4}, dmTopLeft},
        {s65, {64, 64}, dmBottomRight},
        {s65, {60, 60}, dmBottomRight},
        {s65, {0, 64}, dmBottomLeft},
        {s65, {64, 0}, dmTopRight},
        // Middle grips of a width of 65: 30..34; of 64: 29..33.
        {s65, {30, 0}, dmTop},
        {s65, {34, 0}, dmTop},
        {s65, {29, 0}, dmNone},
        {s65, {35, 0}, dmNone},
        {s65, {32, 64}, dmBottom},
        {s65, {0, 30}, dmLeft},
        {s65, {4, 34}, dmLeft},
        {s65, {0, 29}, dmNone},
        {s65, {64, 32}, dmRight},
        {s64, {29, 0}, dmTop},
        {s64, {33, 0}, dmTop},
        {s64, {28, 0}, dmNone},
        {s64, {34, 0}, dmNone},
        {s64, {0, 29}, dmLeft},
        {s64, {63, 33}, dmRight},
        {s64, {31, 63}, dmBottom},
        // Corners come before edges where the squares overlap on a small tracker.
        {s10, {3, 0}, dmTopLeft},
        {s10, {5, 0}, dmTopRight},
        {s10, {0, 5}, dmBottomLeft},
        {s10, {9, 9}, dmBottomRight},
        // Inside, the outline's band between grips, outside.
        {s65, {5, 5}, dmMove},
        {s65, {2, 20}, dmMove},
        {s65, {62, 40}, dmMove},
        {s65, {1, 20}, dmNone},
        {s65, {63, 40}, dmNone},
        {s65, {20, 1}, dmNone},
        {s65, {65, 65}, dmNone},
        {s65, {-1, 0}, dmNone},
    };
    // The message prints the size and point so that a failing row can be found in the table.
    for (const HitCase& c : cases) {
        EXPECT_EQ(trackerHitTest(c.size, c.point), c.zone)
            << c.size.width() << "x" << c.size.height() << " at " << c.point.x() << ","
            << c.point.y();
    }
}

// Each pair of opposite corners shares a diagonal cursor, and each pair of opposite edges shares a
// straight one.
TEST(RectTrackerGeometry, CursorsByZone) {
    EXPECT_EQ(trackerCursor(dmTopLeft), Qt::SizeFDiagCursor);
    EXPECT_EQ(trackerCursor(dmBottomRight), Qt::SizeFDiagCursor);
    EXPECT_EQ(trackerCursor(dmBottomLeft), Qt::SizeBDiagCursor);
    EXPECT_EQ(trackerCursor(dmTopRight), Qt::SizeBDiagCursor);
    EXPECT_EQ(trackerCursor(dmLeft), Qt::SizeHorCursor);
    EXPECT_EQ(trackerCursor(dmRight), Qt::SizeHorCursor);
    EXPECT_EQ(trackerCursor(dmTop), Qt::SizeVerCursor);
    EXPECT_EQ(trackerCursor(dmBottom), Qt::SizeVerCursor);
    EXPECT_EQ(trackerCursor(dmMove), Qt::SizeAllCursor);
    EXPECT_EQ(trackerCursor(dmNone), Qt::ArrowCursor);
}

// bounds is in the parent's coordinates, while press and current are in the tracker's own
// coordinates; expectedPress is the point that trackerDrag hands back for the next move.
struct DragCase {
    const char* what;
    QRect bounds;
    QPoint press;
    QPoint current;
    TDragMode mode;
    QRect expected;
    QPoint expectedPress;
};

// On an axis where the left or top edge moves, the tracker's origin moves with the pointer, so
// press keeps its coordinate. On an axis where only the right or bottom edge moves, press takes
// the current one: "top-right out" gives (72, 2). In "left past minimum", 60 pixels in would leave
// a width of 5, so the width is held at 10 and left becomes 165 - 10 = 155.
TEST(RectTrackerGeometry, DragByTable) {
    const QRect b(100, 100, 65, 65);
    const DragCase cases[] = {
        {"left out", b, {2, 30}, {-8, 30}, dmLeft, {90, 100, 75, 65}, {2, 30}},
        {"left in", b, {2, 30}, {12, 30}, dmLeft, {110, 100, 55, 65}, {2, 30}},
        {"left past minimum keeps the right edge",
         b,
         {2, 30},
         {62, 30},
         dmLeft,
         {155, 100, 10, 65},
         {2, 30}},
        {"left at minimum",
         {155, 100, 10, 65},
         {2, 30},
         {5, 30},
         dmLeft,
         {155, 100, 10, 65},
         {2, 30}},
        {"left at minimum grows back",
         {155, 100, 10, 65},
         {2, 30},
         {-3, 30},
         dmLeft,
         {150, 100, 15, 65},
         {2, 30}},
        {"right out", b, {62, 30}, {72, 30}, dmRight, {100, 100, 75, 65}, {72, 30}},
        {"right past minimum", b, {62, 30}, {-38, 30}, dmRight, {100, 100, 10, 65}, {-38, 30}},
        {"top out", b, {30, 2}, {30, -8}, dmTop, {100, 90, 65, 75}, {30, 2}},
        {"top past minimum keeps the bottom edge",
         b,
         {30, 2},
         {30, 200},
         dmTop,
         {100, 155, 65, 10},
         {30, 2}},
        {"bottom in", b, {30, 62}, {30, 42}, dmBottom, {100, 100, 65, 45}, {30, 42}},
        {"bottom past minimum", b, {30, 62}, {30, -100}, dmBottom, {100, 100, 65, 10}, {30, -100}},
        {"top-left out", b, {2, 2}, {-5, -5}, dmTopLeft, {93, 93, 72, 72}, {2, 2}},
        {"top-left past the opposite corner",
         b,
         {2, 2},
         {70, 90},
         dmTopLeft,
         {155, 155, 10, 10},
         {2, 2}},
        {"top-left with the height at minimum",
         {100, 100, 65, 10},
         {2, 2},
         {0, 5},
         dmTopLeft,
         {98, 100, 67, 10},
         {2, 2}},
        {"top-left with the width at minimum",
         {100, 100, 10, 65},
         {2, 2},
         {4, -3},
         dmTopLeft,
         {100, 95, 10, 70},
         {2, 2}},
        {"top-right out", b, {62, 2}, {72, -8}, dmTopRight, {100, 90, 75, 75}, {72, 2}},
        {"top-right inside out",
         b,
         {62, 2},
         {-100, 100},
         dmTopRight,
         {100, 155, 10, 10},
         {-100, 2}},
        {"bottom-left out", b, {2, 62}, {-3, 67}, dmBottomLeft, {95, 100, 70, 70}, {2, 67}},
        {"bottom-left inside out",
         b,
         {2, 62},
         {100, -100},
         dmBottomLeft,
         {155, 100, 10, 10},
         {2, -100}},
        {"bottom-right in", b, {62, 62}, {52, 57}, dmBottomRight, {100, 100, 55, 60}, {52, 57}},
        {"bottom-right inside out", b, {62, 62}, {0, 0}, dmBottomRight, {100, 100, 10, 10}, {0, 0}},
        {"move", b, {30, 30}, {40, 25}, dmMove, {110, 95, 65, 65}, {30, 30}},
        {"none", b, {30, 30}, {40, 25}, dmNone, b, {30, 30}},
    };
    // Both the new bounds and the returned press are checked, because the widget feeds the press
    // back into its next drag.
    for (const DragCase& c : cases) {
        const TTrackerDrag d = trackerDrag(c.bounds, c.press, c.current, c.mode);
        EXPECT_EQ(d.bounds, c.expected) << c.what;
        EXPECT_EQ(d.press, c.expectedPress) << c.what;
    }
}

// Whatever the pointer does, no mode makes the rectangle smaller than 10x10, turns it inside
// out, or moves an edge that the mode does not pull.
TEST(RectTrackerGeometry, DragNeverBelowMinimumNorMovesAnUnpulledEdge) {
    // The grid holds 24 x values and 28 y values, so every mode is tried against points far
    // inside, outside and across the rectangle.
    const QRect b(100, 100, 40, 30);
    // Every integer value from dmLeft through dmNone is cast to a mode, so the sweep relies on
    // those enumerators lying in one run.
    for (int mode = dmLeft; mode <= dmNone; ++mode) {
        const auto m = TDragMode(mode);
        // dmMove pulls all four edges, so none of the four checks applies to it; dmNone pulls
        // none, so all four apply.
        const bool left = m == dmLeft || m == dmTopLeft || m == dmBottomLeft || m == dmMove;
        const bool right = m == dmRight || m == dmTopRight || m == dmBottomRight || m == dmMove;
        const bool top = m == dmTop || m == dmTopLeft || m == dmTopRight || m == dmMove;
        const bool bottom = m == dmBottom || m == dmBottomLeft || m == dmBottomRight || m == dmMove;
        for (int x = -150; x <= 150; x += 13) {
            for (int y = -150; y <= 150; y += 11) {
                const QRect r = trackerDrag(b, {20, 15}, {x, y}, m).bounds;
                // ASSERT ends the test at the first failing point, and the trace names that point
                // instead of piling up hundreds of failures.
                SCOPED_TRACE(::testing::Message() << "mode " << mode << " to " << x << "," << y);
                ASSERT_GE(r.width(), TrackerMinSize);
                ASSERT_GE(r.height(), TrackerMinSize);
                if (!left) {
                    ASSERT_EQ(r.left(), b.left());
                }
                if (!right) {
                    ASSERT_EQ(r.right(), b.right());
                }
                if (!top) {
                    ASSERT_EQ(r.top(), b.top());
                }
                if (!bottom) {
                    ASSERT_EQ(r.bottom(), b.bottom());
                }
            }
        }
    }
}

// A white or black parent with a tracker on it, shown so that mouse events take the window
// system's path (the press grabs the mouse for the tracker).
class TrackerWidgetTest : public ::testing::Test {
protected:
    // A solid fill gives the pixel checks a known colour under the tracker.
    class Canvas : public QWidget {
    public:
        QColor fill = Qt::white;

    protected:
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), fill); }
    };

    // The tracker is a child of canvas, so Qt deletes it with the canvas. The handler records the
    // geometry at each OnMouseMove for the check at the end of the drag. Waiting for exposure lets
    // the window pass on the events that the helpers send.
    void SetUp() override {
        canvas.resize(400, 300);
        tracker = new TRectTracker(&canvas);
        tracker->setGeometry(100, 100, 65, 65);
        QObject::connect(tracker, &TRectTracker::OnMouseMove,
                         [this](Qt::MouseButtons, QPoint) { seen << tracker->geometry(); });
        canvas.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    }

    // Points in the canvas' coordinates, as a user's pointer would be, sent to its window so
    // that Qt finds the widget under the pointer and lets the pressed one hold the mouse.
    void press(QPoint p) { QTest::mousePress(canvas.windowHandle(), Qt::LeftButton, {}, p); }
    // With a button held, the move goes to whichever widget grabbed the mouse on the press, even
    // when the pointer is outside it.
    void move(QPoint p) { QTest::mouseMove(canvas.windowHandle(), p); }
    void release(QPoint p) { QTest::mouseRelease(canvas.windowHandle(), Qt::LeftButton, {}, p); }

    Canvas canvas;
    TRectTracker* tracker = nullptr;
    QList<QRect> seen; // the bounds each OnMouseMove saw
};

// An unparented tracker shows the defaults; (-1, -1) is the press point while no drag is running.
TEST_F(TrackerWidgetTest, DefaultsAndIdleState) {
    TRectTracker fresh;
    EXPECT_EQ(fresh.size(), QSize(65, 65));
    EXPECT_EQ(fresh.minimumSize(), QSize(10, 10));
    EXPECT_EQ(fresh.dragMode(), dmNone);
    EXPECT_EQ(fresh.pressPoint(), QPoint(-1, -1));
    EXPECT_FALSE(fresh.accessibleName().isEmpty());
}

// The press at (102, 132) is local (2, 32), on the left middle grip. Moving right stops the left
// edge at 155, where the width is 10. Moving back to x = 60 puts the left edge at 60 - 2 = 58, so
// the width becomes 165 - 58 = 107.
TEST_F(TrackerWidgetTest, PullingTheLeftEdgeStopsAtTheMinimumAndGrowsBack) {
    // Kept so the test can show that the clamp leaves the right edge where it was.
    const int right = tracker->geometry().right();
    press({102, 132});
    EXPECT_EQ(tracker->dragMode(), dmLeft);
    for (int x = 110; x <= 200; x += 10) {
        move({x, 132});
    }
    EXPECT_EQ(tracker->geometry(), QRect(155, 100, 10, 65));
    EXPECT_EQ(tracker->geometry().right(), right);
    // The pointer has left the tracker; the drag still follows it back.
    for (int x = 190; x >= 60; x -= 10) {
        move({x, 132});
    }
    EXPECT_EQ(tracker->geometry(), QRect(58, 100, 107, 65));
    release({60, 132});
    EXPECT_EQ(tracker->dragMode(), dmNone);
    EXPECT_EQ(tracker->pressPoint(), QPoint(-1, -1));
    // Handlers saw each change after it was made.
    ASSERT_FALSE(seen.isEmpty());
    // The last recorded value matches the final geometry, so handlers run after the tracker has
    // resized.
    EXPECT_EQ(seen.last(), tracker->geometry());
}

// Local (30, 30) is in dmMove; moving the pointer by (40, -20) takes the origin from (100, 100) to
// (140, 80).
TEST_F(TrackerWidgetTest, MovingAndCornerDragsFollowThePointer) {
    press({130, 130});
    EXPECT_EQ(tracker->dragMode(), dmMove);
    move({150, 120});
    move({170, 110});
    release({170, 110});
    EXPECT_EQ(tracker->geometry(), QRect(140, 80, 65, 65));

    // Bottom-right corner pulled past the top-left one: stops at 10x10.
    press({204, 144});
    EXPECT_EQ(tracker->dragMode(), dmBottomRight);
    move({180, 120});
    move({100, 40});
    release({100, 40});
    EXPECT_EQ(tracker->geometry(), QRect(140, 80, 10, 10));
}

TEST_F(TrackerWidgetTest, PressOnTheOutlineBandStartsNoDragAndHoverOnlySetsTheCursor) {
    press({101, 120}); // x 1 in the tracker: between the outline and the edge, no grip
    EXPECT_EQ(tracker->dragMode(), dmNone);
    // No drag is running, so this move only hovers; local (50, 50) is in dmMove, which sets the
    // size-all cursor.
    move({150, 150});
    release({150, 150});
    EXPECT_EQ(tracker->geometry(), QRect(100, 100, 65, 65));
    EXPECT_EQ(tracker->cursor().shape(), Qt::SizeAllCursor);

    // Local (64, 64) is the bottom-right grip, and back on local (1, 20), in the band, the cursor
    // is the arrow again.
    move({164, 164});
    EXPECT_EQ(tracker->geometry(), QRect(100, 100, 65, 65));
    EXPECT_EQ(tracker->cursor().shape(), Qt::SizeFDiagCursor);
    move({101, 120});
    EXPECT_EQ(tracker->cursor().shape(), Qt::ArrowCursor);
}

// Both a white and a black background are tried, so a grip drawn in one fixed colour would fail on
// one of them.
TEST_F(TrackerWidgetTest, OutlineAndGripsInvertWhatLiesBeneath) {
    for (const QColor& under : {QColor(Qt::white), QColor(Qt::black)}) {
        canvas.fill = under;
        // grab renders the canvas with its child tracker, and RGB32 makes pixel() comparable with
        // QRgb values.
        const QImage shot = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb inverted =
            QColor(255 - under.red(), 255 - under.green(), 255 - under.blue()).rgb();
        // Maps tracker-local coordinates onto the canvas, where the tracker sits at (100, 100).
        auto at = [&](int x, int y) { return shot.pixel(100 + x, 100 + y); };
        // Grips are solid squares.
        EXPECT_EQ(at(0, 0), inverted);
        EXPECT_EQ(at(4, 4), inverted);
        // (62, 32) lies inside the right middle grip, x 60..64 and y 30..34.
        EXPECT_EQ(at(62, 32), inverted);
        // The dotted outline on the inner rectangle: every other pixel along x = 2.
        const bool a = at(2, 15) == inverted;
        const bool b = at(2, 16) == inverted;
        // Two neighbouring pixels on the outline differ, which shows the line is dotted and not
        // solid.
        EXPECT_NE(a, b);
        // Whichever phase the dots start on, each outline pixel is either inverted or the
        // untouched background.
        EXPECT_TRUE(at(2, 15) == inverted || at(2, 15) == under.rgb());
        // Inside and on the band between outline and edge: untouched.
        EXPECT_EQ(at(30, 30), under.rgb());
        EXPECT_EQ(at(1, 15), under.rgb());
    }
}

} // namespace
