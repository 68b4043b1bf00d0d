// The progress window: shown modally over the main window while a batch converts. Shows the
// current file, its progress, the speed and remaining time and a live picture; offers Pause,
// Resume, Cancel, a snapshot and the two end-of-batch choices. Closing it for any reason stops the
// batch without waiting for the workers: the window closes at once, the task ends and the batch
// end arrive later. UI thread only.
#pragma once

#include "conversion/BatchEstimate.h"
#include "core/IniFile.h"

#include <QDialog>
#include <QImage>
#include <QTimer>

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace quarn {

class BatchService;

// The picture fitted into a box of `box` size over sky blue (#A6CAF0).
QImage fittedPicture(const QImage& picture, const QSize& box);

class TfrmProgress : public QDialog {
    Q_OBJECT
public:
    // Pauses, resumes and stops `batch`. `preview` is the main window's copy of the latest
    // preview frame (ConversionPreview); snapshots go to the folder `settings` names.
    TfrmProgress(BatchService& batch, const QImage& preview, IniFile settings,
                 QWidget* parent = nullptr);

    QLabel* lblTime() const { return m_lblTime; }
    QLabel* lblLength() const { return m_lblLength; }
    QLabel* lblSize() const { return m_lblSize; }
    QLabel* lblProgress() const { return m_lblProgress; }
    QLabel* lblOutput() const { return m_lblOutput; }
    // The figures in the box above the picture: "Speed: 2.4×" and the remaining times.
    QLabel* lblSpeed() const { return m_lblSpeed; }
    QLabel* lblRemaining() const { return m_lblRemaining; }
    QLabel* imgPreview() const { return m_imgPreview; }
    QProgressBar* progbarFile() const { return m_progbarFile; }
    QCheckBox* ckShutDown() const { return m_ckShutDown; }
    QCheckBox* ckOpen() const { return m_ckOpen; }
    QPushButton* btnPause() const { return m_btnPause; }
    QPushButton* btnResume() const { return m_btnResume; }
    QPushButton* btnCancel() const { return m_btnCancel; }
    QToolButton* btnSnapshot() const { return m_imgbtnSnap; }

    // What Cancel, Escape and the close box ask before the batch stops (No is the default).
    static const QString StopQuestion;

    // True from the moment the window starts closing (Cancel, its close box, the batch end)
    // until it is shown again: task ends delivered meanwhile must not start end actions.
    bool isClosing() const { return m_closing; }

    // Writes the snapshot files of the current picture; throws when a file cannot be written.
    void saveSnapshot();
    // Repaints the live picture from the preview copy (the 100 ms timer calls it).
    void refreshPreview();
    // Shows the speed and remaining times; nothing while the estimate is not known yet.
    void showEstimate(const BatchEstimate& estimate);
    // While the file's loudness is measured before it converts, its bar says so
    // ("Measuring loudness … 3%"); otherwise the bar shows its percentage alone.
    void showMeasuring(bool measuring);
    static const QString MeasuringText;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Shows `picture` fitted into the picture box (sky blue around it, or all over when null).
    void showPicture(const QImage& picture);
    void askToStop();
    bool confirmStop();

    BatchService& m_batch;
    const QImage& m_preview;
    IniFile m_settings;
    QTimer m_previewTimer;
    QTimer m_adTimer;
    int m_adIndex = 0;
    bool m_closing = false;
    bool m_paused = false; // Pause was pressed: the figures stand still
    QLabel* m_lblAd;
    QLabel* m_lblSpeed;
    QLabel* m_lblRemaining;
    QLabel* m_imgPreview;
    QLabel* m_lblTime;
    QLabel* m_lblLength;
    QLabel* m_lblSize;
    QLabel* m_lblProgress;
    QLabel* m_lblOutput;
    QProgressBar* m_progbarFile;
    QCheckBox* m_ckShutDown;
    QCheckBox* m_ckOpen;
    QToolButton* m_imgbtnSnap;
    QPushButton* m_btnPause;
    QPushButton* m_btnResume;
    QPushButton* m_btnCancel;
};

} // namespace quarn
