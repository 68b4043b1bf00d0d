// The watermark and effects editor on real widgets with its real player: what a showing puts in
// the controls, the OK and Cancel round trip, the positions OK stores, the proof that the
// preview's hook and the conversion hook make the same picture of a frame, and a watermark
// image that cannot be read while the preview plays.
#include "conversion/TlvFilesRecord.h"
#include "effects/ConversionHook.h"
#include "ui/effects/WinWaterMark.h"
#include "ui/widgets/FrameSurface.h"

#include "EditorTestSupport.h"
#include "Fixtures.h"
#include "MediaCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace quarn {
namespace {

template <class W> W* child(QWidget* parent, const char* name) {
    W* w = parent->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QString writeBmp(const QString& path, QColor colour) {
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(colour);
    image.save(path, "BMP");
    return path;
}

class WaterMarkEditorTest : public ::testing::Test {
protected:
    void open(TfrmWaterMark& dialog) {
        dialog.prepare(&job);
        dialog.show();
    }
    void typeText(TfrmWaterMark& dialog, const QString& text) {
        auto* pages = child<QTabWidget>(&dialog, "pgWaterMark");
        pages->setCurrentIndex(0);
        QLineEdit* field = child<QLineEdit>(&dialog, "edtFont");
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(field, text);
    }
    void click(TfrmWaterMark& dialog, const char* name) {
        QAbstractButton* b = child<QAbstractButton>(&dialog, name);
        b->window()->activateWindow();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void chooseImage(TfrmWaterMark& dialog, const QString& path) {
        dialogs.fileAnswers.enqueue({path});
        child<QPushButton>(&dialog, "btnBrows")->click();
    }

    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    TlvFilesRecord job = [] {
        TlvFilesRecord r;
        r.SourceFile = fixtures::h264AacMp4(); // 320x240
        return r;
    }();
};

TEST_F(WaterMarkEditorTest, AFileThatIsNoPictureIsRefusedWhenChosen) {
    TfrmWaterMark dialog;
    open(dialog);
    const QString notes = dir.file("notes.png");
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    chooseImage(dialog, notes);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith("Cannot read the watermark image \"" + notes))
        << dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(child<QLineEdit>(&dialog, "edtAddImage")->text().isEmpty());
    // A real picture is taken.
    chooseImage(dialog, writeBmp(dir.file("logo.bmp"), Qt::green));
    EXPECT_EQ(child<QLineEdit>(&dialog, "edtAddImage")->text(), dir.file("logo.bmp"));
    EXPECT_EQ(dialogs.shown.size(), 1);
    dialog.reject();
}

TEST_F(WaterMarkEditorTest, ShowingAFreshJob) {
    TfrmWaterMark dialog;
    open(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Water Mark  " + job.SourceFile);
    EXPECT_EQ(child<QTabWidget>(&dialog, "pgWaterMark")->currentIndex(), 1); // "Add Image"
    EXPECT_EQ(child<QSlider>(&dialog, "trcBrightness")->value(), 255);
    EXPECT_EQ(child<QSpinBox>(&dialog, "spedtBrightness")->value(), 255);
    EXPECT_EQ(child<QSlider>(&dialog, "trcContrast")->value(), 0);
    EXPECT_EQ(child<QSlider>(&dialog, "trcSaturation")->value(), 255);
    EXPECT_EQ(child<QSpinBox>(&dialog, "spedtSaturation")->value(), 255);
    EXPECT_EQ(child<QSlider>(&dialog, "trcExposure")->value(), 0);
    EXPECT_EQ(child<QSlider>(&dialog, "trcImageAlpha")->value(), 168);
    EXPECT_EQ(child<QLineEdit>(&dialog, "edtImageAlpha")->text(), "168");
    EXPECT_TRUE(child<QRadioButton>(&dialog, "rbTransparent1")->isChecked());
    EXPECT_TRUE(child<QLineEdit>(&dialog, "edtFont")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(&dialog, "edtAddImage")->text().isEmpty());
    for (const char* name : {"trcTextHoriz", "trcTextVert", "trcImageHoriz", "trcImageVert"}) {
        EXPECT_EQ(child<QSlider>(&dialog, name)->value(), 0) << name;
        EXPECT_FALSE(child<QSlider>(&dialog, name)->isEnabled()) << name;
    }
    EXPECT_EQ(child<QLineEdit>(&dialog, "edtTextHoriz")->text(), "0");
    QComboBox* sizes = child<QComboBox>(&dialog, "suiFontSizeCmb");
    EXPECT_EQ(sizes->count(), 64);
    EXPECT_EQ(sizes->itemText(0), "7");
    EXPECT_EQ(sizes->itemText(63), "70");
    EXPECT_EQ(child<QCheckBox>(&dialog, "chkProcessText")->text(), "Process  Added Text");
    EXPECT_FALSE(child<QToolButton>(&dialog, "spdBtnPlay")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(&dialog, "spdBtnPause")->isEnabled());
    EXPECT_EQ(dialog.sourceSize(), QSize(320, 240));

    // Untouched, OK: the row still has no edits, so it converts without the hook.
    click(dialog, "btnOk");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.player().IsOpen());
    EXPECT_FALSE(hasEdits(job));
    EXPECT_TRUE(job.WaterText.isEmpty());
    EXPECT_TRUE(job.WaterImage.isEmpty());
    EXPECT_EQ(job.WaterImageAlpha, 168);
    EXPECT_EQ(job.WaterImageMode, bmAlphaBlend);
}

TEST_F(WaterMarkEditorTest, ControlCouplingsAndButtons) {
    TfrmWaterMark dialog;
    open(dialog);
    // Effect sliders and spin boxes follow each other; Reset returns them.
    test::slideTo(child<QSlider>(&dialog, "trcBrightness"), 300);
    EXPECT_EQ(child<QSpinBox>(&dialog, "spedtBrightness")->value(), 300);
    QSpinBox* contrast = child<QSpinBox>(&dialog, "spedtContrast");
    contrast->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(contrast, Qt::Key_Up);
    EXPECT_EQ(child<QSlider>(&dialog, "trcContrast")->value(), 1);
    QTest::keyClicks(contrast, "9"); // typing is off
    EXPECT_EQ(contrast->value(), 1);
    click(dialog, "chkProcessImage");
    click(dialog, "btnReset");
    EXPECT_EQ(child<QSlider>(&dialog, "trcBrightness")->value(), 255);
    EXPECT_EQ(contrast->value(), 0);
    EXPECT_FALSE(child<QCheckBox>(&dialog, "chkProcessImage")->isChecked());

    // A text enables its position sliders; Clear Text empties and zeroes them.
    typeText(dialog, "Hi");
    EXPECT_TRUE(child<QSlider>(&dialog, "trcTextHoriz")->isEnabled());
    test::slideTo(child<QSlider>(&dialog, "trcTextHoriz"), 40);
    EXPECT_EQ(child<QLineEdit>(&dialog, "edtTextHoriz")->text(), "40");
    click(dialog, "btnClearText");
    EXPECT_TRUE(child<QLineEdit>(&dialog, "edtFont")->text().isEmpty());
    EXPECT_EQ(child<QSlider>(&dialog, "trcTextHoriz")->value(), 0);
    EXPECT_FALSE(child<QSlider>(&dialog, "trcTextHoriz")->isEnabled());

    // Brows puts the chosen picture in the path field and enables the image sliders; Clear
    // Image empties it and puts the alpha at 125.
    chooseImage(dialog, writeBmp(dir.file("mark.bmp"), Qt::green));
    EXPECT_EQ(dialogs.lastFilter.left(28), "Bitmap files (*.bmp);;Pictur");
    EXPECT_EQ(child<QLineEdit>(&dialog, "edtAddImage")->text(), dir.file("mark.bmp"));
    EXPECT_TRUE(child<QSlider>(&dialog, "trcImageAlpha")->isEnabled());
    test::slideTo(child<QSlider>(&dialog, "trcImageVert"), 30);
    click(dialog, "btnClearImage");
    EXPECT_TRUE(child<QLineEdit>(&dialog, "edtAddImage")->text().isEmpty());
    EXPECT_EQ(child<QSlider>(&dialog, "trcImageAlpha")->value(), 125);
    EXPECT_EQ(child<QSlider>(&dialog, "trcImageVert")->value(), 0);
    EXPECT_FALSE(child<QSlider>(&dialog, "trcImageAlpha")->isEnabled());

    // Cancel stores nothing.
    typeText(dialog, "Not stored");
    click(dialog, "btnCancel");
    EXPECT_TRUE(job.WaterText.isEmpty());
    EXPECT_FALSE(dialog.player().IsOpen());
}

// A stored blend mode and font style come back in a new dialog and survive its OK.
TEST_F(WaterMarkEditorTest, StoredSettingsComeBack) {
    job.WaterText = QStringLiteral("Quarn");
    QFont font(QStringLiteral("DejaVu Sans"), 20);
    font.setBold(true);
    font.setUnderline(true);
    job.WaterFont = font;
    job.WaterFontColor = QColor(Qt::red);
    job.WaterImage = writeBmp(dir.file("mark.bmp"), Qt::blue);
    job.WaterImageMode = bmMultiply;
    job.WaterImageAlpha = 90;
    job.WaterTextLeftPercent = 25;
    job.WaterImageTopPercent = 75;
    job.Contrast = -20;
    job.ProcessText = true;
    {
        TfrmWaterMark dialog;
        open(dialog);
        EXPECT_TRUE(child<QRadioButton>(&dialog, "rbTransparent2")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(&dialog, "suiChkBold")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(&dialog, "suiChkItalic")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(&dialog, "suiChkUnderline")->isChecked());
        EXPECT_EQ(child<QComboBox>(&dialog, "suiFontSizeCmb")->currentText(), "20");
        EXPECT_EQ(child<QComboBox>(&dialog, "suiColorBoxcmb")->currentText(), "Red");
        EXPECT_EQ(child<QLineEdit>(&dialog, "edtFont")->text(), "Quarn");
        EXPECT_TRUE(child<QLineEdit>(&dialog, "edtFont")->font().bold());
        EXPECT_EQ(child<QSlider>(&dialog, "trcImageAlpha")->value(), 90);
        EXPECT_EQ(child<QSlider>(&dialog, "trcTextHoriz")->value(), 25);
        EXPECT_EQ(child<QLineEdit>(&dialog, "edtImageVert")->text(), "75");
        EXPECT_EQ(child<QSpinBox>(&dialog, "spedtContrast")->value(), -20);
        EXPECT_TRUE(child<QCheckBox>(&dialog, "chkProcessText")->isChecked());
        click(dialog, "btnOk");
    }
    EXPECT_EQ(job.WaterImageMode, bmMultiply);
    EXPECT_TRUE(job.WaterFont.bold());
    EXPECT_FALSE(job.WaterFont.italic());
    EXPECT_TRUE(job.WaterFont.underline());
    EXPECT_EQ(job.WaterFont.pointSize(), 20);
    EXPECT_EQ(job.WaterFontColor, QColor(Qt::red));
    EXPECT_EQ(job.WaterImageAlpha, 90);
    EXPECT_EQ(job.WaterTextLeft, 80);  // 25 % of 320
    EXPECT_EQ(job.WaterImageTop, 180); // 75 % of 240
    EXPECT_TRUE(job.ProcessText);
    EXPECT_EQ(job.Contrast, -20);
}

// OK places the watermarks from the source's frame size, whatever the preview last showed:
// with the preview paused after the sliders moved, and before any frame was shown.
TEST_F(WaterMarkEditorTest, OkPositionsPausedAndWithoutAFrame) {
    const QString image = writeBmp(dir.file("mark.bmp"), Qt::green);
    for (const bool paused : {true, false}) {
        job = TlvFilesRecord{};
        job.SourceFile = fixtures::h264AacMp4();
        TfrmWaterMark dialog;
        if (paused) {
            open(dialog);
            ASSERT_TRUE(test::waitUntil([&] { return dialog.player().CurrentPosition() > 0; }));
            click(dialog, "spdBtnPause");
            typeText(dialog, "Mark");
            chooseImage(dialog, image);
            for (const char* name :
                 {"trcTextHoriz", "trcTextVert", "trcImageHoriz", "trcImageVert"}) {
                test::slideTo(child<QSlider>(&dialog, name), 50);
            }
            click(dialog, "btnOk");
        } else {
            // Prepared and committed before the player's first frame could be shown.
            job.WaterText = QStringLiteral("Mark");
            job.WaterImage = image;
            job.WaterTextLeftPercent = job.WaterTextTopPercent = 50;
            job.WaterImageLeftPercent = job.WaterImageTopPercent = 50;
            dialog.prepare(&job);
            dialog.commit();
        }
        EXPECT_EQ(job.WaterTextLeft, 160) << paused;
        EXPECT_EQ(job.WaterTextTop, 120) << paused;
        EXPECT_EQ(job.WaterImageLeft, 160) << paused;
        EXPECT_EQ(job.WaterImageTop, 120) << paused;
        EXPECT_EQ(job.WaterTextLeftPercent, 50) << paused;
    }
}

// What the preview shows is what the conversion makes: for each order of the steps, the
// editor's hook applied to a decoded frame with the unsaved edits gives the same bytes as the
// conversion hook applied to the same frame with the edits OK stored.
TEST_F(WaterMarkEditorTest, PreviewAndConversionAgree) {
    const QImage decoded = test::decodeFrame(fixtures::h264AacMp4(), 1.0);
    ASSERT_EQ(decoded.size(), QSize(320, 240));
    const QString image = writeBmp(dir.file("mark.bmp"), QColor(40, 200, 90));
    for (const bool processText : {false, true}) {
        for (const bool processImage : {false, true}) {
            job = TlvFilesRecord{};
            job.SourceFile = fixtures::h264AacMp4();
            TfrmWaterMark dialog;
            open(dialog);
            typeText(dialog, "Quarn 13");
            QComboBox* colours = child<QComboBox>(&dialog, "suiColorBoxcmb");
            colours->setCurrentIndex(colours->findText("Red"));
            QComboBox* sizes = child<QComboBox>(&dialog, "suiFontSizeCmb");
            sizes->setCurrentIndex(sizes->findText("24"));
            click(dialog, "suiChkItalic");
            test::slideTo(child<QSlider>(&dialog, "trcTextHoriz"), 20);
            test::slideTo(child<QSlider>(&dialog, "trcTextVert"), 45);
            chooseImage(dialog, image);
            test::slideTo(child<QSlider>(&dialog, "trcImageHoriz"), 33);
            test::slideTo(child<QSlider>(&dialog, "trcImageVert"), 50);
            test::slideTo(child<QSlider>(&dialog, "trcImageAlpha"), 200);
            test::slideTo(child<QSlider>(&dialog, "trcBrightness"), 300);
            test::slideTo(child<QSlider>(&dialog, "trcSaturation"), 80);
            test::slideTo(child<QSlider>(&dialog, "trcExposure"), 60);
            if (processText) {
                click(dialog, "chkProcessText");
            }
            if (processImage) {
                click(dialog, "chkProcessImage");
            }

            QImage preview = decoded.copy();
            dialog.hookFrame(preview);
            EXPECT_NE(preview, decoded);
            click(dialog, "btnOk");
            ASSERT_TRUE(hasEdits(job));

            QImage converted = decoded.copy();
            THookInfo info;
            info.TaskIndex = 0;
            info.Bitmap = &converted;
            CCAVCCustomHook([this](int) -> const JobEdits* { return &job; })(nullptr, &info);
            EXPECT_TRUE(info.WriteBack);
            EXPECT_TRUE(preview == converted) << processText << processImage;
        }
    }
}

// Paused, the preview shows a change of a control at once on the frame it rests on, without
// playing on.
TEST_F(WaterMarkEditorTest, PausedPreviewShowsAChangeAtOnce) {
    TfrmWaterMark dialog;
    open(dialog);
    auto* surface = child<TFrameSurface>(&dialog, "imgPreview");
    ASSERT_TRUE(test::waitUntil([&] { return surface->paintedCount() >= 3; }));
    click(dialog, "spdBtnPause");
    ASSERT_TRUE(dialog.player().IsPaused());
    test::serveEvents(100);
    const int64_t position = dialog.player().CurrentPosition();
    const QImage before = dialog.player().CurrentFrame();
    const auto meanGrey = [](const QImage& picture) {
        double sum = 0;
        for (int y = 0; y < picture.height(); y += 4) {
            for (int x = 0; x < picture.width(); x += 4) {
                sum += qGray(picture.pixel(x, y));
            }
        }
        return sum / ((picture.height() + 3) / 4 * ((picture.width() + 3) / 4));
    };

    test::slideTo(child<QSlider>(&dialog, "trcBrightness"), 0);
    // The frame as the hook drew it, and the picture handed to the surface, are dark now.
    const QImage after = dialog.player().CurrentFrame();
    EXPECT_LT(meanGrey(after), meanGrey(before) / 4);
    ASSERT_TRUE(
        test::waitUntil([&] { return meanGrey(surface->picture()) < meanGrey(before) / 4; }));
    EXPECT_EQ(surface->pictureTime(), position);
    EXPECT_EQ(dialog.player().CurrentPosition(), position);
    EXPECT_TRUE(dialog.player().IsPaused());
}

// A watermark image that cannot be read while the preview plays: frames go on, each shown as
// decoded (the brightness 0 of the same edits is not applied either), and each failed frame
// logs why.
TEST_F(WaterMarkEditorTest, UnreadableImageWhilePreviewing) {
    QFile notAPicture(dir.file("notes.bmp"));
    ASSERT_TRUE(notAPicture.open(QIODevice::WriteOnly));
    notAPicture.write("this is not a bitmap");
    notAPicture.close();
    job.WaterImage = notAPicture.fileName();
    job.Brightness = 0;
    QStringList logged;
    TfrmWaterMark dialog(nullptr, EditorHost{QString(), [&](const QString& l) { logged << l; }});
    open(dialog);
    auto* surface = child<TFrameSurface>(&dialog, "imgPreview");
    ASSERT_TRUE(test::waitUntil([&] { return surface->paintedCount() >= 10; }));
    const int64_t at = dialog.player().CurrentPosition();
    ASSERT_TRUE(test::waitUntil([&] { return dialog.player().CurrentPosition() > at + 200000; }));
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.first().startsWith("Error occurs OnHook: ")) << logged.first().toStdString();
    EXPECT_TRUE(logged.first().contains("notes.bmp"));
    const QImage frame = dialog.player().CurrentFrame();
    ASSERT_FALSE(frame.isNull());
    qint64 sum = 0;
    for (int y = 0; y < frame.height(); y += 8) {
        for (int x = 0; x < frame.width(); x += 8) {
            sum += qGray(frame.pixel(x, y));
        }
    }
    EXPECT_GT(sum, 0); // brightness 0 would have turned it black
    click(dialog, "btnCancel");
}

} // namespace
} // namespace quarn
