// The engine's player (TFFPlayer's implementation): the file's session, the playback threads
// and the events' way to the UI thread. The threads and their rules are described in
// media/TFFPlayer.h; the playback threads' code is in PlayerThreads.cpp. Internal to the
// engine.
#pragma once

#include "media/ProbeEngine.h"
#include "media/TFFPlayer.h"

#include <QTimer>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

struct AVFrame;

namespace quarn {

class RgbConverter;

class PlayerEngine final : public TFFPlayer {
public:
    explicit PlayerEngine(QObject* parent = nullptr);
    ~PlayerEngine() override;

    // TFFPlayer's process-wide library state (its static functions reach these through the
    // engine's root). UI thread.
    static bool librariesLoaded();
    static bool loadLibraries(const QString& folder);
    static QString lastLoadError();

    bool Open(const QString& fileName, FrameSink* sink, uint8_t flags = 0) override;
    void Stop(bool closeOutput) override;
    void Pause() override;
    void Resume() override;
    void Seek(int flags, int64_t position) override;
    QImage CurrentFrame() override;
    void Redraw() override;
    int64_t CurrentPosition() const override;
    TAVProbe& Probe() override;
    int AudioTrack() const override;
    QList<TTrackInfo> AudioTracks() const override;
    bool SetAudioTrack(int number) override;

    int AudioVolume() const override { return m_volume.load(); }
    void setAudioVolume(int volume) override;
    bool Mute() const override { return m_mute.load(); }
    void setMute(bool mute) override;
    void setHook(bool on) override { m_hook = on; }
    void setOnHook(THookHandler handler) override;

    bool IsOpen() const override { return bool(m_session); }
    bool IsPaused() const override { return m_paused; }
    bool HasAudioOutput() const override;
    int64_t Duration() const override { return m_duration; }
    QString FileName() const override { return m_fileName; }
    QString LastError() const override { return m_lastError; }
    int64_t ClockPosition() const override;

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
    AVFrame* asSeen(Session& s, VideoWork& work, AVFrame* frame);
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
    ProbeEngine m_probe;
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
