// The crop editor "Crop": plays one list row's file, shows its frames (with the row's effects and
// watermarks and the committed crop outlined in green) fitted into a 370x253 picture, and lays
// a rectangle tracker over the picture. The user drags or resizes the tracker, steps the
// four margins or lets Detect find the film's black bars; OK stores them in the row's job record,
// as shown and scaled to the source. The main window makes a new editor for every opening and shows
// it modally.
//
// Threads: everything here runs on the UI thread except the player's frame hook, which runs on
// the player's video thread. The hook reads only what the window fixed when it opened (a copy
// of the row's edits and of its committed crop) and two atomic flags; it hands each processed
// frame over under a mutex, and a 100 ms timer on the UI thread takes a shallow copy under that
// mutex and paints it outside it.
#pragma once

#include "effects/JobEdits.h"
#include "media/Engine.h"
#include "media/TFFPlayer.h"
#include "preview/CropRules.h"
#include "ui/widgets/PlayerControls.h"

#include <QDialog>

#include <QImage>
#include <QString>
#include <QTimer>
#include <optional>

#include <atomic>
#include <mutex>
#include <thread>

class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace quarn {

class TRectTracker;
class TSeekBar;
struct TlvFilesRecord;

// "Source File:": the path when shorter than 51 characters, otherwise its first 44 characters,
// "..", its extension with the dot and two blanks.
QString cropSourceNameText(const QString& path);

class TfrmCrop : public QDialog {
    Q_OBJECT
public:
    // `job` is the row's record; it must outlive the window. The window reads the record when
    // it is shown and writes it only on OK.
    explicit TfrmCrop(TlvFilesRecord* job, QWidget* parent = nullptr);
    ~TfrmCrop() override;

    // Controls, for the main window's tests.
    QWidget* imgPreview() const { return m_imgPreview; }
    TRectTracker* RectTracker() const { return m_tracker; }
    QSpinBox* spedUp() const { return m_spedUp; }
    QSpinBox* spedDown() const { return m_spedDown; }
    QSpinBox* spedLeft() const { return m_spedLeft; }
    QSpinBox* spedRight() const { return m_spedRight; }
    QPushButton* btnReset() const { return m_btnReset; }
    QPushButton* btnDefault() const { return m_btnDefault; }
    QPushButton* btnDetect() const { return m_btnDetect; }
    QPushButton* btnOk() const { return m_btnOk; }
    QPushButton* btnCancel() const { return m_btnCancel; }
    TSeekBar* trcPreview() const { return m_controls->seekBar(); }
    QLabel* lblSourceName() const { return m_lblSourceName; }
    QLabel* lblLength() const { return m_lblLength; }
    QToolButton* imgbtnPlay() const { return m_controls->playButton(); }
    QToolButton* imgbtnpause() const { return m_controls->pauseButton(); }
    TFFPlayer& player() { return *m_player; }

    // The editor's state.
    QRect imageRect() const { return m_image; }
    QSize sourceSize() const { return m_source; }
    bool fileOpened() const { return m_opened; }
    // The margins in the preview's pixels, as the tracker shows them.
    TCropMargins shownMargins() const;
    // The margins as the Up, Down, Left and Right boxes show them, in the source's pixels.
    TCropMargins shownSourceMargins() const;
    // The last processed frame as the timer paints it (a shallow copy taken under the lock).
    QImage frameCopy() const;
    // How many frames the hook has handed over since the window opened (tests).
    int handedOverFrames() const { return m_handedOver.load(); }

protected:
    void showEvent(QShowEvent* event) override;
    // Every way of closing ends here: the player stops and the hook and timer go quiet.
    void done(int result) override;

private:
    void buildControls();
    void onShow();
    void onFileOpen(TFileOpenEvent* event);
    void onState(TPlayState state);
    void onHook(THookEvent& event); // video thread
    void onTimer();
    void Play();
    void Pause();
    void seekTo(int position);
    void trackerMouseDown();
    void trackerMouseMove();
    void marginChanged(QSpinBox* changed);
    void Reset();
    void Detect();
    void showDetected(const TCropMargins& bars);
    void stopDetecting();
    void commit();
    void closePlayback();
    void setMarginsEnabled(bool enabled);
    void showMargins(const TCropMargins& m);

    TlvFilesRecord* m_job;
    std::unique_ptr<TFFPlayer> m_player = engine().createPlayer(); // waits for the engine
    QTimer m_timer;

    QWidget* m_imgPreview = nullptr;
    TRectTracker* m_tracker = nullptr;
    QSpinBox* m_spedUp = nullptr;
    QSpinBox* m_spedDown = nullptr;
    QSpinBox* m_spedLeft = nullptr;
    QSpinBox* m_spedRight = nullptr;
    QPushButton* m_btnReset = nullptr;
    QPushButton* m_btnDefault = nullptr;
    QPushButton* m_btnDetect = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    std::optional<TPlayerControls> m_controls;
    QLabel* m_lblSourceName = nullptr;
    QLabel* m_lblPTS = nullptr;
    QLabel* m_lblLength = nullptr;

    // UI thread.
    bool m_shownOnce = false;
    bool m_opened = false;
    bool m_hasVideo = false;
    bool m_closed = false;
    bool m_syncing = false;        // the mouse handler or the program writes the spin edits
    bool m_programSeekBar = false; // the program moves the seek bar
    QRect m_image;                 // ImageLeft, ImageTop, ImageWidth, ImageHeight
    QSize m_source;                // SourceWidth, SourceHeight
    QPoint m_anchor;               // AnchorLeft, AnchorTop
    TCropMargins m_last;           // LastUp, LastDown, LastLeft, LastRight
    int64_t m_fileDuration = 0;
    // What Detect last put on the tracker (shown and in source pixels), for OK.
    std::optional<TCropCommit> m_detected;

    // Detect samples the file on a thread of its own; closing the window stops and joins it.
    std::thread m_detecting;
    std::atomic<bool> m_stopDetecting{false};

    // Fixed before the player starts and read by the hook on the video thread.
    JobEdits m_edits;
    TCropMargins m_committed; // the row's crop in source pixels, outlined in green

    bool m_playbackPaused = true;
    bool m_playbackEnded = true;

    // Shared with the video thread.
    std::atomic<int> m_handedOver{0};
    mutable std::mutex m_frameMutex;
    QImage m_frameCopy; // guarded by m_frameMutex
};

} // namespace quarn
