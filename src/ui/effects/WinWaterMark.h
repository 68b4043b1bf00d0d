// The watermark and effects editor "Watermark": the text watermark, the image watermark and the
// colour effects of one row's file, with a player of its own that shows every change at once on
// the playing file. "&Ok" stores the settings into the row's job, "&Cancel" drops them. The main
// window makes a new one for every opening.
//
// Threads: UI thread, except the player's hook, which runs on the player's video thread. The
// hook never reads a control: every change of a control publishes an immutable copy of the
// edits (percent positions), and the hook applies the copy in force to each frame with
// ApplyJobEdits, the function the conversion hook calls, after placing the watermarks on that
// frame's size exactly as OK places them on the source's.
#pragma once

#include "effects/JobEdits.h"
#include "effects/PublishedEdits.h"
#include "media/Engine.h"
#include "media/TFFPlayer.h"
#include "ui/widgets/EditorPreview.h"
#include "ui/widgets/PlayerControls.h"

#include <QDialog>

#include <QSize>
#include <optional>

class QAbstractSlider;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace quarn {

class TSeekBar;
struct TlvFilesRecord;

class TfrmWaterMark : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWaterMark(QWidget* parent = nullptr, EditorHost host = {});
    ~TfrmWaterMark() override;

    // Fills the controls from the row's job and opens its file in the preview. The job must
    // stay alive while the dialog shows.
    void prepare(TlvFilesRecord* job);
    // prepare, then shown modally; returns the dialog's result.
    int showFor(TlvFilesRecord* job);

    // The edits the controls hold now (positions as percentages; pixels are 0).
    JobEdits currentEdits() const;
    // The copy the preview's hook applies now (null before prepare and after closing).
    // What the player's hook does to a frame (RGB888 at the source size). Video thread.
    void hookFrame(QImage& frame);
    // The decoded frame size the file opened with (empty when it did not open).
    QSize sourceSize() const { return m_sourceSize; }
    TFFPlayer& player() { return *m_player; }

    // The buttons' actions.
    void commit(); // "&Ok"
    void clearText();
    void clearImage();
    void resetEffects();
    void browseImage();
    void play();
    void pause();

    void done(int result) override;

private:
    // WinWaterMark.cpp: the pages and their couplings.
    void buildTextPage(QWidget* page);
    void buildImagePage(QWidget* page);
    void buildEffectPage(QWidget* page);
    QGroupBox* buildPreview(); // the preview group, for the window's layout
    void connectCouplings();
    void fillFromJob(const TlvFilesRecord& job);
    void onTextEdited();
    void onFontListChanged();
    void applyStyleBoxes();
    void showTextColour();
    void onImagePathChanged();
    void selectColour(const QColor& colour);
    QColor listColour() const;
    QFont listFont() const;
    void publish();
    // WinWaterMark_Preview.cpp: the player.
    void openPreview();
    void onFileOpen(TFileOpenEvent* event);
    void onState(TPlayState state);
    void stopPreview(bool closeOutput);

    EditorHost m_host;
    std::unique_ptr<TFFPlayer> m_player = engine().createPlayer(); // waits for the engine
    TlvFilesRecord* m_job = nullptr;
    QSize m_sourceSize;
    int64_t m_duration = 0;
    Published<JobEdits> m_edits;
    std::function<void(const QString&)> m_hookLog;
    bool m_filling = false; // prepare sets the controls: publish once at its end

    QTabWidget* m_pages = nullptr;
    // "Add Text"
    QFontComboBox* m_suiFontCmb = nullptr;
    QComboBox* m_suiFontSizeCmb = nullptr;
    QComboBox* m_suiColorBoxcmb = nullptr;
    QCheckBox* m_suiChkBold = nullptr;
    QCheckBox* m_suiChkItalic = nullptr;
    QCheckBox* m_suiChkUnderline = nullptr;
    QCheckBox* m_suiChkStrikeOut = nullptr;
    QLineEdit* m_edtFont = nullptr;
    QSlider* m_trcTextHoriz = nullptr;
    QLineEdit* m_edtTextHoriz = nullptr;
    QSlider* m_trcTextVert = nullptr;
    QLineEdit* m_edtTextVert = nullptr;
    QPushButton* m_btnClearText = nullptr;
    // "Add Image"
    QLineEdit* m_edtAddImage = nullptr;
    QPushButton* m_btnBrows = nullptr;
    QSlider* m_trcImageHoriz = nullptr;
    QLineEdit* m_edtImageHoriz = nullptr;
    QSlider* m_trcImageVert = nullptr;
    QLineEdit* m_edtImageVert = nullptr;
    QSlider* m_trcImageAlpha = nullptr;
    QLineEdit* m_edtImageAlpha = nullptr;
    QRadioButton* m_rbTransparent1 = nullptr;
    QRadioButton* m_rbTransparent2 = nullptr;
    QPushButton* m_btnClearImage = nullptr;
    // "Effect"
    QSlider* m_trcBrightness = nullptr;
    QSpinBox* m_spedtBrightness = nullptr;
    QSlider* m_trcContrast = nullptr;
    QSpinBox* m_spedtContrast = nullptr;
    QSlider* m_trcSaturation = nullptr;
    QSpinBox* m_spedtSaturation = nullptr;
    QSlider* m_trcExposure = nullptr;
    QSpinBox* m_spedtExposure = nullptr;
    QCheckBox* m_chkProcessText = nullptr;
    QCheckBox* m_chkProcessImage = nullptr;
    QPushButton* m_btnReset = nullptr;
    // "Source Preview"
    TEditorSurface* m_imgPreview = nullptr;
    QLabel* m_lblPTS = nullptr;
    QLabel* m_lblLength = nullptr;
    std::optional<TPlayerControls> m_controls;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};

} // namespace quarn
