// The preview player: plays one media file at a time with its sound, hands every shown picture
// to a frame sink (media/FrameSink.h) and, when Hook is on, lets a handler paint on each frame
// before it is shown. Several players may exist at once (the main window's and an editor's);
// each opens its own audio device.
//
// Threads:
// - The object lives on the UI thread. Every public function is called there, except
//   ClockPosition (any thread) and the hook handler (see setOnHook).
// - While a file is open the player runs a demux thread, a video thread (decodes, waits for
//   the frame's time, calls the hook, presents to the sink) and an audio thread (decodes and
//   resamples into a ring that SDL's audio callback copies from, applying volume and mute).
//   Audio is the master clock; a file without audio, or a machine whose audio device cannot be
//   opened, plays on an external clock (video without sound; OnLog says why).
// - OnFileOpen is emitted synchronously inside Open, before Open returns. OnPosition and
//   OnState are emitted on the UI thread from a timer of the player's own, which also calls
//   the sink's deliver(); events of a file that was closed, or from before the last Seek, are
//   dropped. OnState(psStop) is emitted
//   inside Stop. OnLog is emitted on the UI thread inside Open.
// - Playback threads never wait for the UI thread. Stop joins them, so once Stop (or the
//   destructor) returns no hook call and no present() is in progress or will come.
//
// Times are microseconds from the file's start time (the same origin as the encoder's start
// offset); the first frame of a file with a non-zero start time is at about 0.
#pragma once

#include "media/FrameSink.h"
#include "media/TAVProbe.h"

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <cstdint>
#include <functional>

namespace quarn {

class TFFPlayer;

enum class TPlayState { psPlay, psPause, psResume, psStep, psStop, psEnd };

// OnFileOpen's record. The handler may set AScreenWidth/AScreenHeight, the size pictures are
// shown at; when both are left 0 the sink's own size is used (or the frame size without sink).
struct TFileOpenEvent {
    int64_t ADuration = 0; // microseconds; 0 when the file does not say
    int AFrameWidth = 0;   // 0x0 for a file without video
    int AFrameHeight = 0;
    // The frame's size as it is meant to be seen: the width widened or narrowed by the sample
    // aspect ratio (the frame size itself for square or unknown pixels).
    int AShownWidth = 0;
    int AShownHeight = 0;
    int AScreenWidth = 0;  // in/out
    int AScreenHeight = 0; // in/out
};

// The hook's record: the frame as RGB888 at the source size, valid during the call only.
// Whatever the handler paints on it is what is shown (and what CurrentFrame returns).
struct THookEvent {
    QImage* ABitmap = nullptr;
    int64_t APTS = 0; // microseconds from the file's start
};

// Called on the player's video thread, one call at a time per player, before the frame is
// shown; never after Stop returned. It must not wait for the UI thread. An exception it
// throws is caught and the frame is shown as decoded.
using THookHandler = std::function<void(TFFPlayer* sender, THookEvent& event)>;

// The player as the windows see it; the engine implements it (PlayerEngine). Obtained from the
// engine (media/Engine.h): Engine::createPlayer.
class TFFPlayer : public QObject {
    Q_OBJECT

public:
    // Seek flags.
    static constexpr int SeekExact = 0;    // decode from the key frame before and drop up to t
    static constexpr int SeekAnyFrame = 4; // FFmpeg's any-frame seek (rewind with position 0)

    // Stops playback and closes the file like Stop, but leaves the sink alone (it may be gone).
    ~TFFPlayer() override;

    // Library loading is process-wide: one successful load serves every player. Loading checks
    // that the FFmpeg libraries' versions match the headers the engine was built with and
    // starts SDL's audio subsystem (a machine without audio still loads: players then play
    // silently). `folder` only names the place in messages. LoadLibraries waits for the
    // engine when it is still being loaded; LibrariesLoaded never waits. UI thread.
    static bool LibrariesLoaded();
    static bool LoadLibraries(const QString& folder);
    static QString LastLoadError();

    // Stops whatever plays, opens the file and plays it at once (not paused). OnFileOpen has
    // been emitted when it returns. sink may be null (play without showing); it must stay
    // alive until Stop, the next Open or the destructor. flags: always 0. False when the file
    // cannot be opened or holds no stream that can be played (LastError says why).
    virtual bool Open(const QString& fileName, FrameSink* sink, uint8_t flags = 0) = 0;
    // Ends playback and closes the file and the audio device. closeOutput: the sink also
    // forgets the last picture. Safe to call when nothing is open (then only the sink is
    // cleared, with closeOutput).
    virtual void Stop(bool closeOutput) = 0;
    // No effect when paused or nothing is open; else pauses and reports psPause.
    virtual void Pause() = 0;
    // No effect unless paused; else resumes and reports psResume.
    virtual void Resume() = 0;
    // No effect without an open file. position is clamped to 0..duration. flags SeekExact: the
    // next frame shown is the one at position; SeekAnyFrame: whatever frame the seek lands on.
    // A paused player stays paused and shows the frame it seeked to.
    virtual void Seek(int flags, int64_t position) = 0;
    // The current video frame as RGB888 at the source size (as drawn by the hook); black before
    // the first frame; 0x0 without video or when nothing is open.
    virtual QImage CurrentFrame() = 0;
    // Runs the hook again on the frame shown and shows the result at once, so that a change
    // the hook applies reaches the screen while paused or after the end. Meant for a player
    // that is not playing (while it plays, the next frame shows the change anyway). The hook
    // then runs on the calling thread, under the lock that keeps it one call at a time. No
    // effect before the first frame or without video.
    virtual void Redraw() = 0;
    // The position of the picture shown (of the sound heard for a file without video); the
    // position seeked to until its frame shows; negative before the first frame or when
    // nothing is open.
    virtual int64_t CurrentPosition() const = 0;
    // The player's own probe of the open file (loaded on first use after Open).
    virtual TAVProbe& Probe() = 0;
    // The sound track heard, counted from 1 among the file's sound tracks as TAVProbe::Tracks
    // numbers them; 0 without sound. Open starts with the file's default sound track (else its
    // first).
    virtual int AudioTrack() const = 0;
    // The open file's sound tracks, numbered as above; empty when nothing is open.
    virtual QList<TTrackInfo> AudioTracks() const = 0;
    // Switches to another of the file's sound tracks while playing or paused: the file goes on
    // from the picture shown, paused if it was, at the same screen size, and no OnFileOpen or
    // OnState is emitted. False without an open file or for a number the file lacks. When
    // the file can no longer be opened it is closed as by Stop (OnState(psStop), LastError).
    virtual bool SetAudioTrack(int number) = 0;

    // 0..128 (default 128) and mute: take effect in the audio callback at once.
    virtual int AudioVolume() const = 0;
    virtual void setAudioVolume(int volume) = 0;
    virtual bool Mute() const = 0;
    virtual void setMute(bool mute) = 0;
    // When on, the hook handler is called for every video frame.
    virtual void setHook(bool on) = 0;
    virtual void setOnHook(THookHandler handler) = 0;

    // Beyond the component's contract, for the windows and the tests.
    virtual bool IsOpen() const = 0;
    virtual bool IsPaused() const = 0;
    virtual bool HasAudioOutput() const = 0; // sound reaches an audio device
    virtual int64_t Duration() const = 0;
    virtual QString FileName() const = 0;
    virtual QString LastError() const = 0;
    // The master clock (microseconds from the file's start), NoClock before it runs. Any
    // thread (the benchmark compares it with the frame times a sink receives).
    static constexpr int64_t NoClock = INT64_MIN;
    virtual int64_t ClockPosition() const = 0;

signals:
    // Emitted inside Open, before it returns; the handler may set the screen size.
    void OnFileOpen(quarn::TFileOpenEvent* event);
    // The position moved by more than 10 ms since the last report.
    void OnPosition(qint64 APTS);
    void OnState(quarn::TPlayState AState);
    // Diagnostic lines (why a file did not open, why there is no sound).
    void OnLog(QString line);

protected:
    explicit TFFPlayer(QObject* parent = nullptr);
};

} // namespace quarn

Q_DECLARE_METATYPE(quarn::TPlayState)
