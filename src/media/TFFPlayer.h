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
#include <QMetaType>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

struct AVFrame;

namespace quarn {

class RgbConverter;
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

class TFFPlayer : public QObject {
    Q_OBJECT

public:
    // Seek flags.
    static constexpr int SeekExact = 0;    // decode from the key frame before and drop up to t
    static constexpr int SeekAnyFrame = 4; // FFmpeg's any-frame seek (rewind with position 0)

    explicit TFFPlayer(QObject* parent = nullptr);
    // Stops playback and closes the file like Stop, but leaves the sink alone (it may be gone).
    ~TFFPlayer() override;

    // Library loading is process-wide: one successful load serves every player. The FFmpeg
    // libraries are linked in; loading checks that their versions match the headers and starts
    // SDL's audio subsystem (a machine without audio still loads: players then play silently).
    // `folder` only names the place in messages. UI thread.
    static bool LibrariesLoaded();
    static bool LoadLibraries(const QString& folder);
    static QString LastLoadError();

    // Stops whatever plays, opens the file and plays it at once (not paused). OnFileOpen has
    // been emitted when it returns. sink may be null (play without showing); it must stay
    // alive until Stop, the next Open or the destructor. flags: always 0. False when the file
    // cannot be opened or holds no stream that can be played (LastError says why).
    bool Open(const QString& fileName, FrameSink* sink, uint8_t flags = 0);
    // Ends playback and closes the file and the audio device. closeOutput: the sink also
    // forgets the last picture. Safe to call when nothing is open (then only the sink is
    // cleared, with closeOutput).
    void Stop(bool closeOutput);
    // No effect when paused or nothing is open; else pauses and reports psPause.
    void Pause();
    // No effect unless paused; else resumes and reports psResume.
    void Resume();
    // No effect without an open file. position is clamped to 0..duration. flags SeekExact: the
    // next frame shown is the one at position; SeekAnyFrame: whatever frame the seek lands on.
    // A paused player stays paused and shows the frame it seeked to.
    void Seek(int flags, int64_t position);
    // The current video frame as RGB888 at the source size (as drawn by the hook); black before
    // the first frame; 0x0 without video or when nothing is open.
    QImage CurrentFrame();
    // Runs the hook again on the frame shown and shows the result at once, so that a change
    // the hook applies reaches the screen while paused or after the end. Meant for a player
    // that is not playing (while it plays, the next frame shows the change anyway). The hook
    // then runs on the calling thread, under the lock that keeps it one call at a time. No
    // effect before the first frame or without video.
    void Redraw();
    // The position of the picture shown (of the sound heard for a file without video); the
    // position seeked to until its frame shows; negative before the first frame or when
    // nothing is open.
    int64_t CurrentPosition() const;
    // The player's own probe of the open file (loaded on first use after Open).
    TAVProbe& Probe();
    // The sound track heard, counted from 1 among the file's sound tracks as TAVProbe::Tracks
    // numbers them; 0 without sound. Open starts with the file's default sound track (else its
    // first).
    int AudioTrack() const;
    // The open file's sound tracks, numbered as above; empty when nothing is open.
    QList<TTrackInfo> AudioTracks() const;
    // Switches to another of the file's sound tracks while playing or paused: the file goes on
    // from the picture shown, paused if it was, at the same screen size, and no OnFileOpen or
    // OnState is emitted. False without an open file or for a number the file lacks. When
    // the file can no longer be opened it is closed as by Stop (OnState(psStop), LastError).
    bool SetAudioTrack(int number);

    // 0..128 (default 128) and mute: take effect in the audio callback at once.
    int AudioVolume() const { return m_volume.load(); }
    void setAudioVolume(int volume);
    bool Mute() const { return m_mute.load(); }
    void setMute(bool mute);
    // When on, the hook handler is called for every video frame.
    void setHook(bool on) { m_hook = on; }
    void setOnHook(THookHandler handler);

    // Beyond the component's contract, for the windows and the tests.
    bool IsOpen() const { return bool(m_session); }
    bool IsPaused() const { return m_paused; }
    bool HasAudioOutput() const; // sound reaches an audio device
    int64_t Duration() const { return m_duration; }
    QString FileName() const { return m_fileName; }
    QString LastError() const { return m_lastError; }
    // The master clock (microseconds from the file's start), NoClock before it runs. Any
    // thread (the benchmark compares it with the frame times a sink receives).
    static constexpr int64_t NoClock = INT64_MIN;
    int64_t ClockPosition() const;

signals:
    // Emitted inside Open, before it returns; the handler may set the screen size.
    void OnFileOpen(quarn::TFileOpenEvent* event);
    // The position moved by more than 10 ms since the last report.
    void OnPosition(qint64 APTS);
    void OnState(quarn::TPlayState AState);
    // Diagnostic lines (why a file did not open, why there is no sound).
    void OnLog(QString line);

private:
    struct Session;
    struct PendingEvent {
        int session = 0;
        int serial = 0; // the seek serial it belongs to; 0 = any
        TPlayState state = TPlayState::psPlay;
    };

    // Where a reopened file goes on (SetAudioTrack).
    struct Reopen {
        int64_t position = 0;
        bool paused = false;
        QSize displaySize;
    };
    bool openSession(const QString& fileName, FrameSink* sink, const Reopen* reopen);
    bool startSession(Session& session, FrameSink* sink, const Reopen* reopen);
    void holdPaused();
    void closeSession(bool clearSink);
    void post(int session, TPlayState state, int serial = 0); // any thread
    void pump();                                              // UI thread: events and positions
    void log(const QString& line);

    // Playback threads.
    void demuxMain(Session& s);
    void videoMain(Session& s);
    void audioMain(Session& s);
    struct VideoWork;
    // A frame as the hook drew it (null when no hook ran) and as the sink shows it (null
    // without a sink).
    struct Pictures {
        QImage hooked, shown;
    };
    Pictures picturesOf(Session& s, VideoWork& work, const AVFrame* frame, int64_t pts);
    void presentFrame(Session& s, VideoWork& work, AVFrame* frame, int64_t pts, int serial,
                      bool first);
    bool waitUntilDue(Session& s, int64_t pts, int serial, bool first);
    bool waitWithoutDevice(Session& s, int64_t pts, int serial);
    int64_t masterClock(const Session& s, int64_t now) const;
    bool openAudioDevice(Session& s);
    static void audioCallback(void* userdata, uint8_t* stream, int len);

    std::unique_ptr<Session> m_session;
    int m_sessionId = 0;
    bool m_paused = false;
    int m_audioTrack = 0; // the number asked for; 0 = the file's default
    int64_t m_duration = 0;
    QString m_fileName;
    QString m_lastError;
    TAVProbe m_probe;
    bool m_probeTried = false;
    std::unique_ptr<RgbConverter> m_uiConverter; // CurrentFrame's conversions (UI thread)
    std::unique_ptr<VideoWork> m_uiWork;         // Redraw's conversions (UI thread)
    QImage m_currentFrame;
    int64_t m_lastReported = INT64_MIN;
    QTimer m_pump;
    FrameSink* m_lastSink = nullptr;

    std::mutex m_eventMutex;
    std::deque<PendingEvent> m_events;

    std::atomic<int> m_volume{128};
    std::atomic<bool> m_mute{false};
    std::atomic<bool> m_hook{false};
    std::mutex m_hookMutex;
    THookHandler m_onHook;
};

} // namespace quarn

Q_DECLARE_METATYPE(quarn::TPlayState)
