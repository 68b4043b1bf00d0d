// The crop editor on its real window with a real player (SDL's dummy audio driver): the image
// rectangle of real files, drags past every edge with mouse events sent to the window, the
// margin steps, OK and its failures, the preview frames the hook hands over.
#include "ui/preview/WinCrop.h"

#include "conversion/TlvFilesRecord.h"
#include "ui/preview/RectTracker.h"
#include "ui/widgets/SeekBar.h"

#include "Fixtures.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace quarn;

namespace {

// The picture sits at (8, 8): the 736x414 border file spans its width, 22 pixels free above and
// below, and the image rectangle is that less 1 pixel on every side.
const QRect HalfSizeImage(9, 31, 368, 207);

class CropEditorTest : public ::testing::Test {
protected:
    TfrmCrop& open(const QString& file) {
        job.SourceFile = file;
        crop = std::make_unique<TfrmCrop>(&job);
        crop->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(crop.get()));
        return *crop;
    }
    void TearDown() override {
        if (crop) {
            crop->reject();
        }
    }

    TCropMargins shown() const { return crop->shownMargins(); }
    // Sets the margins, given in the preview's pixels, through the spin edits' own handlers,
    // Up, Down, Left, Right in turn; the edits count the source's pixels.
    void setMargins(const TCropMargins& m) {
        const QRect image = crop->imageRect();
        const QSize source = crop->sourceSize();
        crop->spedUp()->setValue(cropSourceMargin(m.Up, image.height(), source.height()));
        crop->spedDown()->setValue(cropSourceMargin(m.Down, image.height(), source.height()));
        crop->spedLeft()->setValue(cropSourceMargin(m.Left, image.width(), source.width()));
        crop->spedRight()->setValue(cropSourceMargin(m.Right, image.width(), source.width()));
    }

    // Mouse events in the window's coordinates, sent to the window as the window system does.
    void press(QPoint p) { QTest::mousePress(crop->windowHandle(), Qt::LeftButton, {}, p); }
    void move(QPoint p) { QTest::mouseMove(crop->windowHandle(), p); }
    void release(QPoint p) { QTest::mouseRelease(crop->windowHandle(), Qt::LeftButton, {}, p); }
    void click(QWidget* w) {
        QTest::mouseClick(crop->windowHandle(), Qt::LeftButton, {},
                          w->mapTo(crop.get(), w->rect().center()));
    }

    TlvFilesRecord job;
    std::unique_ptr<TfrmCrop> crop;
};

struct ImageCase {
    QString file;
    QRect image;
    QSize source;
};

TEST_F(CropEditorTest, ImageRectangleOfRealFilesFromTheProbe) {
    const ImageCase cases[] = {
        {fixtures::border24At736x414(), HalfSizeImage, {736, 414}},
        {fixtures::borders1280x720(), HalfSizeImage, {1280, 720}},
        // Full height: (370 - 336.97) / 2 = 16.5 rounds to 17 free at the sides.
        {fixtures::odd321x241(), {26, 9, 334, 251}, {321, 241}},
        // 4:3-wide pixels, shown 427x240 (16:9): 207 rows of the 253, 23 free above and below.
        {fixtures::anamorphic16x9(), {9, 32, 368, 205}, {320, 240}},
        {fixtures::audioOnlyMp3(), {}, {}},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        open(c.file);
        // Read at once when the window shows, before any frame needs to be decoded.
        EXPECT_TRUE(crop->fileOpened());
        EXPECT_EQ(crop->imageRect(), c.image);
        EXPECT_EQ(crop->sourceSize(), c.source);
        const bool video = !c.image.isEmpty();
        EXPECT_EQ(crop->RectTracker()->isVisible(), video);
        EXPECT_EQ(crop->spedUp()->isEnabled(), video);
        if (video) {
            EXPECT_EQ(crop->RectTracker()->geometry(), c.image);
        }
        EXPECT_EQ(shown(), TCropMargins{});
        EXPECT_FALSE(crop->imgbtnPlay()->isEnabled());
        EXPECT_TRUE(crop->imgbtnpause()->isEnabled());
        EXPECT_EQ(crop->lblSourceName()->text(), cropSourceNameText(c.file));
        EXPECT_TRUE(crop->lblLength()->text().endsWith(" Second"));
        crop->reject();
    }
}

TEST(CropEditorTexts, SourceName) {
    const QString shortPath = QString(50, QLatin1Char('a'));
    EXPECT_EQ(cropSourceNameText(shortPath), shortPath);
    const QString longPath = QStringLiteral("/videos/") + QString(50, QLatin1Char('b')) + ".mkv";
    EXPECT_EQ(cropSourceNameText(longPath), longPath.left(44) + "...mkv  ");
    const QString noExtension = QString(60, QLatin1Char('c'));
    EXPECT_EQ(cropSourceNameText(noExtension), noExtension.left(44) + "..  ");
}

TEST_F(CropEditorTest, SeekBarSeeksOnReleaseButNotAtItsLeftEnd) {
    open(fixtures::border24At736x414());
    click(crop->imgbtnpause());
    TSeekBar* bar = crop->trcPreview();
    EXPECT_EQ(bar->maximum(), bar->width());
    EXPECT_TRUE(bar->thumbVisible());

    // The middle of a 2-second file.
    click(bar);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const int64_t at = crop->player().CurrentPosition();
            return at > 800000 && at < 1200000;
        },
        5000));
    // Released at the left end: no seek, the picture stays where it was.
    QTest::mouseClick(crop->windowHandle(), Qt::LeftButton, {},
                      bar->mapTo(crop.get(), QPoint(0, bar->height() / 2)));
    // The thumb shows where it was released, or again where the player is (it follows the
    // player's position): never a seek to the start.
    EXPECT_TRUE(bar->value() == 0 || bar->value() >= bar->maximum() * 4 / 10) << bar->value();
    QTest::qWait(300);
    EXPECT_GT(crop->player().CurrentPosition(), 800000);
}

struct DragCase {
    const char* what;
    TDragMode grip;      // where the press lands (dmMove: the tracker's centre)
    QList<QPoint> moves; // pointer offsets from the press point, in turn
    QRect bounds;        // the tracker afterwards
    TCropMargins margins;
};

// Starting from Up 20, Down 20, Left 12, Right 100 (tracker at 21, 51, 256 x 167; the image
// ends at x 377 and y 238), each drag goes past one edge of the image.
TEST_F(CropEditorTest, DragsPastEachEdgeWithRealMouseEvents) {
    const DragCase cases[] = {
        {"moved past the left edge: back to the Left shown before",
         dmMove,
         {{-5, 0}, {-20, 0}},
         {16, 51, 256, 167},
         {20, 20, 7, 105}},
        {"moved past the top edge: top at the image's top",
         dmMove,
         {{0, -10}, {0, -40}},
         {21, 31, 256, 167},
         {0, 40, 12, 100}},
        {"moved past the right edge: back to the press, stretched to the edge",
         dmMove,
         {{100, 0}, {110, 0}},
         {21, 51, 356, 167},
         {20, 20, 12, 0}},
        {"moved past the bottom edge", dmMove, {{0, 30}}, {21, 51, 256, 187}, {20, 0, 12, 100}},
        {"left edge pulled past: stops at the edge, the right edge stays",
         dmLeft,
         {{-30, 0}},
         {9, 51, 268, 167},
         {20, 20, 0, 100}},
        {"top edge pulled past: the bottom edge stays",
         dmTop,
         {{0, -30}},
         {21, 31, 256, 187},
         {0, 20, 12, 100}},
        {"right edge pulled past", dmRight, {{150, 0}}, {21, 51, 356, 167}, {20, 20, 12, 0}},
        {"bottom edge pulled past", dmBottom, {{0, 40}}, {21, 51, 256, 187}, {20, 0, 12, 100}},
        {"left edge pulled past the minimum width: the right edge stays",
         dmLeft,
         {{300, 0}},
         {267, 51, 10, 167},
         {20, 20, 258, 100}},
        {"top-left corner pulled out past both edges",
         dmTopLeft,
         {{-40, -40}},
         {9, 31, 268, 187},
         {0, 20, 0, 100}},
    };
    open(fixtures::border24At736x414());
    ASSERT_EQ(crop->imageRect(), HalfSizeImage);
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        click(crop->btnReset());
        setMargins({20, 20, 12, 100});
        ASSERT_EQ(crop->RectTracker()->geometry(), QRect(21, 51, 256, 167));
        const QRect start = crop->RectTracker()->geometry();
        const QPoint at =
            start.topLeft() + (c.grip == dmMove ? QPoint(start.width() / 2, start.height() / 2)
                                                : trackerGripRect(c.grip, start.size()).center());
        press(at);
        ASSERT_EQ(crop->RectTracker()->dragMode(), c.grip);
        for (const QPoint& d : c.moves) {
            move(at + d);
        }
        release(at + c.moves.last());
        EXPECT_EQ(crop->RectTracker()->geometry(), c.bounds);
        EXPECT_EQ(shown(), c.margins);
    }
}

TEST_F(CropEditorTest, MarginStepsWithKeysAndTheMinimumHeight) {
    open(fixtures::border24At736x414());
    QSpinBox* up = crop->spedUp();
    up->setFocus();
    // The edits count the source's pixels, twice the preview's here: one step is 2.
    QTest::keyClick(up, Qt::Key_Up);
    EXPECT_EQ(up->value(), 2);
    EXPECT_EQ(up->text(), "2 px");
    EXPECT_EQ(crop->RectTracker()->geometry(), QRect(9, 32, 368, 206));
    QTest::keyClick(up, Qt::Key_Down);
    QTest::keyClick(up, Qt::Key_Down); // below 0 shows 0
    EXPECT_EQ(up->value(), 0);
    EXPECT_EQ(crop->RectTracker()->geometry(), HalfSizeImage);
    // A typed number, corrected with Backspace, counts when Return takes it.
    up->selectAll();
    QTest::keyClicks(up, "47");
    QTest::keyClick(up, Qt::Key_Backspace);
    QTest::keyClick(up, Qt::Key_Backspace);
    QTest::keyClicks(up, "40");
    QTest::keyClick(up, Qt::Key_Return);
    EXPECT_EQ(up->value(), 40);
    EXPECT_EQ(shown().Up, 20);
    EXPECT_EQ(crop->RectTracker()->geometry(), QRect(9, 51, 368, 187));

    // A tracker 10 pixels high refuses a growing Up and Down, and takes a shrinking one.
    setMargins({20, 177, 0, 0});
    ASSERT_EQ(crop->RectTracker()->height(), 10);
    QTest::keyClick(up, Qt::Key_Up);
    EXPECT_EQ(up->value(), 40);
    EXPECT_EQ(crop->RectTracker()->height(), 10);
    crop->spedDown()->setFocus();
    QTest::keyClick(crop->spedDown(), Qt::Key_Up);
    EXPECT_EQ(crop->spedDown()->value(), 354);
    QTest::keyClick(up, Qt::Key_Down);
    EXPECT_EQ(up->value(), 38);
    EXPECT_EQ(crop->RectTracker()->geometry(), QRect(9, 50, 368, 11));
    // A page step stops where the tracker reaches its minimum.
    QTest::keyClick(up, Qt::Key_PageUp);
    EXPECT_EQ(up->value(), 40);
    EXPECT_EQ(crop->RectTracker()->height(), 10);

    click(crop->btnDefault());
    EXPECT_EQ(shown(), TCropMargins{});
    EXPECT_EQ(crop->RectTracker()->geometry(), HalfSizeImage);
}

TEST_F(CropEditorTest, OkStoresPreviewAndEvenSourceMarginsAndReopeningShowsThem) {
    open(fixtures::border24At736x414());
    setMargins({12, 11, 3, 0});
    click(crop->btnOk());
    EXPECT_EQ(crop->result(), QDialog::Accepted);
    EXPECT_EQ(job.PreviewCropTop, 12);
    EXPECT_EQ(job.PreviewCropBottom, 11);
    EXPECT_EQ(job.PreviewCropLeft, 3);
    EXPECT_EQ(job.PreviewCropRight, 0);
    EXPECT_EQ(job.CropTop, 24);
    EXPECT_EQ(job.CropBottom, 22);
    EXPECT_EQ(job.CropLeft, 6);
    EXPECT_EQ(job.CropRight, 0);

    open(job.SourceFile);
    EXPECT_EQ(shown(), (TCropMargins{12, 11, 3, 0}));
    EXPECT_EQ(crop->RectTracker()->geometry(),
              cropTrackerBounds(HalfSizeImage, TCropMargins{12, 11, 3, 0}));
    // Cancel leaves the job alone.
    setMargins({0, 0, 0, 0});
    click(crop->btnCancel());
    EXPECT_EQ(crop->result(), QDialog::Rejected);
    EXPECT_EQ(job.CropTop, 24);
    EXPECT_EQ(job.PreviewCropTop, 12);
}

struct DetectCase {
    const char* what;
    QString file;
    TCropMargins bars; // in source pixels
};

// Detect with a click: the bars appear on the tracker and in the margins, and OK stores them
// as found in source pixels; nothing is cropped where there are no bars.
TEST_F(CropEditorTest, DetectPutsTheBarsOnTheTrackerAndOkStoresThem) {
    const DetectCase cases[] = {
        {"letterboxed", fixtures::letterbox320x240(), {52, 52, 0, 0}},
        {"both", fixtures::windowbox320x240(), {40, 50, 34, 36}},
        {"none", fixtures::h264AacMp4(), {}},
    };
    for (const DetectCase& c : cases) {
        job = TlvFilesRecord();
        open(c.file);
        ASSERT_TRUE(crop->btnDetect()->isEnabled()) << c.what;
        EXPECT_FALSE(crop->btnDetect()->accessibleName().isEmpty());
        click(crop->btnDetect());
        EXPECT_FALSE(crop->btnDetect()->isEnabled()) << c.what;
        QTRY_VERIFY_WITH_TIMEOUT(crop->btnDetect()->isEnabled(), 20000);
        const TCropMargins shown =
            cropPreviewMargins(c.bars, crop->imageRect().size(), crop->sourceSize());
        EXPECT_EQ(this->shown(), shown) << c.what;
        EXPECT_EQ(crop->shownSourceMargins(), c.bars) << c.what; // the boxes count source pixels
        EXPECT_EQ(crop->RectTracker()->geometry(), cropTrackerBounds(crop->imageRect(), shown))
            << c.what;
        click(crop->btnOk());
        EXPECT_EQ(crop->result(), QDialog::Accepted) << c.what;
        EXPECT_EQ((TCropMargins{job.CropTop, job.CropBottom, job.CropLeft, job.CropRight}), c.bars)
            << c.what;
        EXPECT_EQ((TCropMargins{job.PreviewCropTop, job.PreviewCropBottom, job.PreviewCropLeft,
                                job.PreviewCropRight}),
                  shown)
            << c.what;
    }

    // Moved after Detect: the shown margins are scaled as ever.
    job = TlvFilesRecord();
    open(fixtures::letterbox320x240());
    click(crop->btnDetect());
    QTRY_VERIFY_WITH_TIMEOUT(crop->btnDetect()->isEnabled(), 20000);
    const TCropMargins detected = shown();
    ASSERT_GT(detected.Up, 1);
    crop->spedUp()->setFocus();
    QTest::keyClick(crop->spedUp(), Qt::Key_Down); // to the next even source margin
    const int moved = shown().Up;
    ASSERT_LT(moved, detected.Up);
    click(crop->btnOk());
    EXPECT_EQ(job.CropTop, cropSourceMargin(moved, crop->imageRect().height(), 240));
}

// Closing the window while Detect still samples stops it and leaves the job alone.
TEST_F(CropEditorTest, CancelWhileDetecting) {
    open(fixtures::darkOpening320x240());
    click(crop->btnDetect());
    click(crop->btnCancel());
    EXPECT_EQ(crop->result(), QDialog::Rejected);
    QTest::qWait(50);
    EXPECT_EQ(job.CropTop, 0);
    EXPECT_EQ(job.PreviewCropTop, 0);
}

TEST_F(CropEditorTest, AFileThatDoesNotOpenLeavesTheJobAsItWas) {
    job.PreviewCropTop = 5;
    job.CropTop = 10;
    job.CropLeft = 4;
    open(fixtures::randomBytes());
    EXPECT_FALSE(crop->fileOpened());
    EXPECT_FALSE(crop->imgbtnPlay()->isEnabled());
    EXPECT_FALSE(crop->imgbtnpause()->isEnabled());
    EXPECT_FALSE(crop->RectTracker()->isVisible());
    EXPECT_FALSE(crop->spedUp()->isEnabled());
    click(crop->btnOk());
    EXPECT_EQ(crop->result(), QDialog::Rejected);
    EXPECT_EQ(job.PreviewCropTop, 5);
    EXPECT_EQ(job.CropTop, 10);
    EXPECT_EQ(job.CropLeft, 4);
}

TEST_F(CropEditorTest, AFileWithoutVideoStoresZeroMargins) {
    job.PreviewCropTop = job.PreviewCropLeft = job.PreviewCropBottom = job.PreviewCropRight = 5;
    job.CropTop = job.CropLeft = job.CropBottom = job.CropRight = 10;
    open(fixtures::audioOnlyMp3());
    EXPECT_TRUE(crop->fileOpened());
    EXPECT_FALSE(crop->RectTracker()->isVisible());
    EXPECT_FALSE(crop->spedLeft()->isEnabled());
    click(crop->btnOk());
    EXPECT_EQ(crop->result(), QDialog::Accepted);
    for (int v : {job.PreviewCropTop, job.PreviewCropLeft, job.PreviewCropBottom,
                  job.PreviewCropRight, job.CropTop, job.CropLeft, job.CropBottom, job.CropRight}) {
        EXPECT_EQ(v, 0);
    }
}

// The hook applies the row's edits as they were when the window opened, outlines the committed
// crop in green and hands the frame to the timer, which paints it fitted over sky blue.
// Paused, a seek shows the frame it lands on: the preview moves with the time.
TEST_F(CropEditorTest, PausedSeekShowsTheFrameItLandsOn) {
    open(fixtures::redBlueAt1200ms()); // red until 1.2 s, then blue
    ASSERT_TRUE(QTest::qWaitFor([&] { return crop->handedOverFrames() >= 1; }, 5000));
    click(crop->imgbtnpause());
    ASSERT_TRUE(crop->player().IsPaused());
    const auto centre = [](const QImage& picture) {
        return picture.pixel(picture.width() / 2, picture.height() / 2);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return qRed(centre(crop->frameCopy())) > 150; }, 5000));

    crop->player().Seek(TFFPlayer::SeekExact, 1600000);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QRgb c = centre(crop->frameCopy());
            return qBlue(c) > 150 && qRed(c) < 100;
        },
        5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage painted = crop->imgPreview()->grab().toImage();
            const QRgb c = centre(painted);
            return qBlue(c) > 150 && qRed(c) < 100;
        },
        5000));
    EXPECT_TRUE(crop->player().IsPaused());
}

TEST_F(CropEditorTest, PreviewFramesCarryTheEditsAndTheCommittedCrop) {
    job.Saturation = 0; // grey
    job.CropLeft = job.CropRight = job.CropTop = job.CropBottom = 48;
    open(fixtures::border24At736x414());
    job.Saturation = 255; // a later change of the row does not reach this window's hook
    ASSERT_TRUE(QTest::qWaitFor([&] { return crop->handedOverFrames() >= 3; }, 10000));
    const QImage frame = crop->frameCopy();
    ASSERT_EQ(frame.size(), QSize(736, 414));
    auto isGrey = [](QRgb p) {
        return std::abs(qRed(p) - qGreen(p)) < 12 && std::abs(qGreen(p) - qBlue(p)) < 12;
    };
    EXPECT_TRUE(isGrey(frame.pixel(368, 100)));
    EXPECT_TRUE(isGrey(frame.pixel(10, 10)));
    // The committed crop's outline, drawn after the edits.
    const QRgb outline = frame.pixel(48, 200);
    EXPECT_LT(qRed(outline), 40);
    EXPECT_GT(qGreen(outline), 100);
    EXPECT_LT(qBlue(outline), 40);

    // The timer paints the copy fitted into the picture; above the fit stays sky blue.
    QImage painted;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            painted = crop->imgPreview()->grab().toImage();
            return isGrey(painted.pixel(185, 126));
        },
        5000));
    EXPECT_EQ(QColor(painted.pixel(185, 5)), QColor(166, 202, 240));

    // Pause stops the hand-over; closing stops the player and drops the copy.
    click(crop->imgbtnpause());
    EXPECT_TRUE(crop->imgbtnPlay()->isEnabled());
    click(crop->btnCancel());
    EXPECT_TRUE(crop->frameCopy().isNull());
    EXPECT_FALSE(crop->player().IsOpen());
}

} // namespace
