// The main window's preview panel: the video surface, the seek bar and two time texts, Play,
// Pause, Stop and Snapshot, mute and volume, and the sound track heard (for a file with
// several, chosen from the button's menu while playing); it owns the main window's player. The
// window hands it what it needs of the media list through the host functions below. UI thread only.
//
// States: Stopped (PreviewStopped; only Play enabled, seek bar disabled), Playing (Pause, Stop,
// Snap), Paused (Play, Stop, Snap). At the end of a file the panel is Stopped while the player
// rests paused on the first frame; stopPlayer() closes the player whatever the panel shows.
#pragma once

#include "core/IniFile.h"
#include "media/TFFPlayer.h"
#include "ui/widgets/PlayerControls.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;

namespace quarn {

class TFrameSurface;
class TSeekBar;

class TPreviewPanel : public QFrame {
    Q_OBJECT
public:
    TPreviewPanel(IniFile settings, QWidget* parent = nullptr);
    ~TPreviewPanel() override;

    // What the panel asks of its window.
    struct Host {
        std::function<bool()> listIsEmpty;
        // The file to play: the selected row's caption; when no row is selected the window
        // selects and focuses row 0 and answers its caption.
        std::function<QString()> pickFile;
        std::function<void()> runAdd;                   // the Add action
        std::function<void(const QString&)> appendLog;  // the hidden log
        std::function<void(const QString&)> openFolder; // the desktop's file manager
        QString libraryFolder;                          // named in library messages
    };
    void setHost(Host host) { m_host = std::move(host); }
    const Host& host() const { return m_host; }

    // The actions of the four buttons.
    void Play();
    void Pause();
    void Stop();
    void Snap();
    // Stops the panel (as Stop) and the player itself, whatever the panel's state: before a
    // conversion, an editor, Remove and Clear, so nothing else competes with the player for
    // the file and the audio device.
    void stopPlayer();
    // Every showing of the main window: Stopped, not paused, no pending Play; volume and mute
    // from the settings file.
    void resetAtShow();
    // The media libraries are missing: Play stays disabled, its tool tip saying why.
    void setUnavailable(const QString& why);

    // The panel's player, made on first use: that waits for the engine while it loads (the
    // window loads it after its first paint). Throws FFmpegException when it cannot be loaded.
    TFFPlayer& player();
    bool playerMade() const { return bool(m_player); }
    bool PreviewStopped = true;
    bool PreviewPaused = false;
    bool PlayAfterAdd = false;
    int64_t PreviewDuration = 0;

    // Controls by their names.
    TFrameSurface* pan1() const { return m_pan1; }
    QLabel* lblTime() const { return m_lblTime; }
    QLabel* lblPTS() const { return m_lblPTS; }
    TSeekBar* trcPreview() const { return m_controls->seekBar(); }
    QToolButton* imgbtnPlay() const { return m_controls->playButton(); }
    QToolButton* imgbtnPAuse() const { return m_controls->pauseButton(); }
    QToolButton* imgbtnStop() const { return m_imgbtnStop; }
    QToolButton* imgbtnSnap() const { return m_imgbtnSnap; }
    QToolButton* imgbtnTrack() const { return m_imgbtnTrack; }
    QCheckBox* ckMute() const { return m_ckMute; }
    QSlider* trcVolume() const { return m_trcVolume; }
    QLabel* imgPreview() const { return m_imgPreview; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Buttons { Stopped, Playing, Paused };
    void setButtons(Buttons state);
    void resetSeekBar();
    void onFileOpen(TFileOpenEvent* event);
    void fillTrackMenu(QMenu* menu);
    void onState(TPlayState state);
    QImage smallPicture(const QImage& frame);

    IniFile m_settings;
    Host m_host;
    TFrameSurface* m_pan1;
    QLabel* m_lblTime;
    QLabel* m_lblPTS;
    std::optional<TPlayerControls> m_controls;
    QToolButton* m_imgbtnStop;
    QToolButton* m_imgbtnSnap;
    QToolButton* m_imgbtnTrack;
    QString m_unavailable; // why nothing can be played; empty when the libraries loaded
    QCheckBox* m_ckMute;
    QSlider* m_trcVolume;
    QLabel* m_imgPreview;
    // Declared last: destroyed first, so its threads are gone before the surface is. Null until
    // the first use.
    std::unique_ptr<TFFPlayer> m_player;
};

} // namespace quarn
