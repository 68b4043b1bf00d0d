// The engine's player (PlayerEngine), its UI-thread side: library loading, opening and closing a
// file, the controls and the delivery of events. The playback threads are in PlayerThreads.cpp.
#include "media/PlayerEngine.h"

#include "media/FrameConvert.h"
#include "media/LibraryVersions.h"
#include "media/MediaInput.h"
#include "media/PlayerSession.h"
#include "media/SourcePicture.h"

#include <SDL2/SDL.h>

#include <QFileInfo>

namespace quarn {

namespace {

// Process-wide library state (UI thread).
struct LibraryState {
    // Set once loadLibraries succeeds; after that, every call returns true at once without
    // checking again.
    bool loaded = false;
    QString error;
    // A failed SDL audio start still leaves the libraries loaded; the reason is kept in
    // audioError.
    bool audio = false;
    QString audioError;
};

// A function-local static, built on first use and kept for the life of the process.
LibraryState& libraries() {
    static LibraryState state;
    return state;
}

// The pump also hands the sink's pictures to the screen: a picture waits half of this on
// average, well under a frame of any video.
constexpr int PumpIntervalMs = 5;
// pump emits OnPosition only when the position has moved by more than this many microseconds since
// the last report.
constexpr int64_t PositionStep = 10000; // report moves of more than 10 ms

// call_once makes TPlayState's metatype registration happen a single time, however many engines
// are built.
void registerTypesOnce() {
    static std::once_flag once;
    std::call_once(once, [] { qRegisterMetaType<quarn::TPlayState>(); });
}

// FFmpeg polls this callback during blocking I/O. Returning 1 once the session's abort flag is set
// ends a waiting read in the demux thread, so closeSession can join that thread.
int interruptCallback(void* opaque) {
    return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

// Video decoders choose their own thread count ("auto"); sound decoding stays on one thread.
ff::CodecContextPtr openDecoder(const AVStream* st, bool threads) {
    ff::Dictionary options;
    options.set("threads", threads ? "auto" : "1");
    return ff::openDecoder(st, options);
}

} // namespace

// The pump timer only starts in startSession. A precise timer keeps its 5 ms period close.
PlayerEngine::PlayerEngine(QObject* parent)
    : TFFPlayer(parent), m_uiConverter(std::make_unique<RgbConverter>()) {
    registerTypesOnce();
    m_pump.setInterval(PumpIntervalMs);
    m_pump.setTimerType(Qt::PreciseTimer);
    connect(&m_pump, &QTimer::timeout, this, &PlayerEngine::pump);
}

PlayerEngine::~PlayerEngine() {
    // The sink may already be gone (a surface destroyed before its player): not touched here.
    closeSession(false);
}

bool PlayerEngine::librariesLoaded() {
    return libraries().loaded;
}

// After a failure, loaded stays false, so a later call checks again. The library problems,
// prefixed by the folder when one is given, are kept for lastLoadError.
bool PlayerEngine::loadLibraries(const QString& folder) {
    LibraryState& lib = libraries();
    if (lib.loaded) {
        return true;
    }
    const QString problems = codecLibraryProblems();
    if (!problems.isEmpty()) {
        lib.error = folder.isEmpty() ? problems : folder + QStringLiteral(": ") + problems;
        return false;
    }
    // The program handles its own signals; SDL must not install handlers of its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL_InitSubSystem returns 0 on success.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        lib.audio = true;
    } else {
        lib.audioError = QString::fromUtf8(SDL_GetError());
    }
    lib.loaded = true;
    lib.error.clear();
    return true;
}

QString PlayerEngine::lastLoadError() {
    return libraries().error;
}

void PlayerEngine::log(const QString& line) {
    emit OnLog(line);
}

// Any open file is closed first and the track choice is reset, so a new file starts on its default
// sound track.
bool PlayerEngine::Open(const QString& fileName, FrameSink* sink, uint8_t flags) {
    Q_UNUSED(flags);
    closeSession(false);
    m_audioTrack = 0;
    return openSession(fileName, sink, nullptr);
}

QList<TTrackInfo> PlayerEngine::AudioTracks() const {
    return m_session ? m_session->audioTracks : QList<TTrackInfo>();
}

// Returns the 1-based position of the playing sound among audioSources, e.g. 2 for the second
// track. Returns 0 when no sound plays or its index is not found.
int PlayerEngine::AudioTrack() const {
    if (!m_session || m_session->audioIndex < 0) {
        return 0;
    }
    const QList<SourceTrack>& tracks = m_session->audioSources;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (tracks[i].index == m_session->audioIndex) {
            return int(i) + 1;
        }
    }
    return 0;
}

// The decoders are bound to their streams, so switching track reopens the file at the current
// position with the same pause state and display size. Asking for the track already playing
// succeeds without doing anything.
bool PlayerEngine::SetAudioTrack(int number) {
    if (!m_session || number < 1 || number > m_session->audioSources.size()) {
        return false;
    }
    if (number == AudioTrack()) {
        return true;
    }
    // A Pause or Resume not yet reported is delivered before the closing drops its event.
    pump();
    if (!m_session) {
        return false; // a handler closed the file
    }
    Reopen reopen;
    reopen.position = std::max<int64_t>(0, CurrentPosition());
    reopen.paused = m_paused;
    reopen.displaySize = m_session->displaySize;
    const QString fileName = m_fileName;
    FrameSink* sink = m_lastSink;
    closeSession(false);
    m_audioTrack = number;
    // If the reopen fails, the player ends stopped, its probe is dropped and OnState(psStop) is
    // emitted; m_audioTrack keeps the requested number.
    if (!openSession(fileName, sink, &reopen)) {
        m_probe.Close();
        m_probeTried = false;
        emit OnState(TPlayState::psStop);
        return false;
    }
    return true;
}

// Opens the file with the sound track m_audioTrack names and starts its threads: announced
// with OnFileOpen and psPlay for a new file, quietly where a reopened one goes on.
bool PlayerEngine::openSession(const QString& fileName, FrameSink* sink, const Reopen* reopen) {
    // The previous file's duration and pause state are reset before anything can fail.
    m_fileName = fileName;
    m_lastError.clear();
    m_duration = 0;
    m_paused = false;
    if (!loadLibraries(QString())) {
        m_lastError = lastLoadError();
        log(m_lastError);
        return false;
    }
    auto s = std::make_unique<Session>();
    s->volume = &m_volume;
    s->mute = &m_mute;
    QString error;
    s->ic = ff::openInput(fileName, QString(), nullptr, &error);
    if (!s->ic) {
        m_lastError = error;
        log(error);
        return false;
    }
    // The abort flag lives in the session, so the callback's pointer stays valid until the session
    // is freed, which happens after its threads are joined.
    s->ic->interrupt_callback = {interruptCallback, &s->abort};
    // Only the first video stream is used. A video decoder that fails to open leaves the file as
    // sound only.
    if (const int v = ff::firstStream(s->ic.get(), AVMEDIA_TYPE_VIDEO); v >= 0) {
        if ((s->video = openDecoder(s->ic->streams[v], true))) {
            s->videoIndex = v;
            s->videoSt = s->ic->streams[v];
        }
    }
    s->audioSources = ff::sourceTracks(s->ic.get(), AVMEDIA_TYPE_AUDIO);
    s->audioTracks = ff::trackInfos(s->ic.get(), AVMEDIA_TYPE_AUDIO);
    const QList<SourceTrack>& sources = s->audioSources;
    // m_audioTrack is 1-based. When it is 0 or out of range, chooseTracks picks a track, and -1
    // means none was found.
    const int a = m_audioTrack > 0 && m_audioTrack <= sources.size()
                      ? sources[m_audioTrack - 1].index
                      : chooseTracks(sources, {}, TrackKind::Audio, false).value(0, -1);
    if (a >= 0) {
        if ((s->audio = openDecoder(s->ic->streams[a], false))) {
            s->audioIndex = a;
            s->audioSt = s->ic->streams[a];
        }
    }
    if (s->videoIndex < 0 && s->audioIndex < 0) {
        m_lastError = fileName + QStringLiteral(": no stream that can be played");
        log(m_lastError);
        return false;
    }
    // startTime is 0 when the container gives none. Duration is 0 when unknown or not positive,
    // which also turns off Seek's upper clamp.
    s->startTime = s->ic->start_time != AV_NOPTS_VALUE ? s->ic->start_time : 0;
    m_duration = s->ic->duration != AV_NOPTS_VALUE && s->ic->duration > 0 ? s->ic->duration : 0;
    // Defaults to 40000 µs (25 frames a second). A guessed rate of 30000/1001 gives
    // av_rescale(1000000, 1001, 30000) = 33367.
    s->frameDuration = 40000;
    QSize shown;
    if (AVStream* st = s->videoStream()) {
        s->frameWidth = st->codecpar->width;
        s->frameHeight = st->codecpar->height;
        shown = QSize(s->frameWidth, s->frameHeight);
        const AVRational sar = av_guess_sample_aspect_ratio(s->ic.get(), st, nullptr);
        if (sar.num > 0 && sar.den > 0) {
            // Only the width follows the sample aspect ratio: 720×576 at 16:15 shows as 768×576.
            shown.setWidth(int(av_rescale(s->frameWidth, sar.num, sar.den)));
        }
        // Frames are shown upright: a picture stored on its side swaps its sides.
        if (shownSideways(st)) {
            std::swap(s->frameWidth, s->frameHeight);
            shown.transpose();
        }
        const AVRational rate = av_guess_frame_rate(s->ic.get(), st, nullptr);
        if (rate.num > 0 && rate.den > 0) {
            s->frameDuration = av_rescale(1000000, rate.den, rate.num);
        }
    }

    // Every open and close raises the id, so pump drops events posted under an earlier id.
    ++m_sessionId;
    s->id = m_sessionId;
    m_session = std::move(s);
    Session& session = *m_session;
    // A reopen keeps the old display size and skips OnFileOpen and the probe reset, so the UI sees
    // no new file.
    if (reopen) {
        session.displaySize = reopen->displaySize;
        return startSession(session, sink, reopen);
    }
    m_probe.Close();
    m_probeTried = false;

    TFileOpenEvent info;
    info.ADuration = m_duration;
    info.AFrameWidth = session.frameWidth;
    info.AFrameHeight = session.frameHeight;
    info.AShownWidth = shown.width();
    info.AShownHeight = shown.height();
    emit OnFileOpen(&info);
    // OnFileOpen's handler may call Stop or Open; the session reference must then not be used
    // again.
    if (!m_session || &session != m_session.get()) {
        return false; // the handler closed or replaced the file
    }
    // The display size comes from the handler's screen size if it set one, otherwise the sink's
    // surface, otherwise the frame size.
    if (info.AScreenWidth > 0 && info.AScreenHeight > 0) {
        session.displaySize = QSize(info.AScreenWidth, info.AScreenHeight);
    } else if (sink && !sink->surfaceSize().isEmpty()) {
        session.displaySize = sink->surfaceSize();
    } else {
        session.displaySize = QSize(session.frameWidth, session.frameHeight);
    }
    return startSession(session, sink, nullptr);
}

bool PlayerEngine::startSession(Session& session, FrameSink* sink, const Reopen* reopen) {
    // A file without video gets no sink, so nothing is presented to it.
    session.sink = session.videoIndex >= 0 ? sink : nullptr;
    m_lastSink = sink;

    // When openAudioDevice fails, its reason in m_lastError is logged and then cleared, so opening
    // still succeeds.
    if (session.audioIndex >= 0 && !openAudioDevice(session)) {
        log(QStringLiteral("No audio output (%1): %2 plays without sound.")
                .arg(m_lastError, QFileInfo(m_fileName).fileName()));
        m_lastError.clear();
        // With video the sound is dropped at the demuxer; a file of sound alone still runs
        // through its decoder, paced by the external clock, so positions and the end come.
        if (session.videoIndex >= 0) {
            session.audioIndex = -1;
        }
    }
    if (reopen) {
        // Set before the threads run, so nothing of the file's start is heard or shown.
        if (reopen->position > 0) {
            Seek(SeekExact, reopen->position);
        }
        if (reopen->paused) {
            holdPaused();
        }
    }
    // The threads capture the session by reference. closeSession joins them before the session is
    // freed.
    session.demuxThread = std::thread([this, &session] { demuxMain(session); });
    if (session.videoIndex >= 0) {
        session.videoThread = std::thread([this, &session] { videoMain(session); });
    }
    if (session.audioIndex >= 0) {
        session.audioThread = std::thread([this, &session] { audioMain(session); });
    }
    // The audio device is unpaused only after the threads have started.
    if (session.device) {
        SDL_PauseAudioDevice(session.device, 0);
    }
    // INT64_MIN makes the next pump report the position whatever it is.
    m_lastReported = INT64_MIN;
    m_pump.start();
    // A reopen posts no psPlay, so for the UI playback simply goes on.
    if (!reopen) {
        post(m_sessionId, TPlayState::psPlay);
    }
    return true;
}

// The order matters. The abort flag is set under the control mutex and waiters are woken. The
// queues are aborted to release blocked threads. The audio device is closed. Only then are the
// threads joined and the session freed.
void PlayerEngine::closeSession(bool clearSink) {
    if (m_session) {
        Session& s = *m_session;
        {
            std::lock_guard lock(s.control);
            s.abort = true;
        }
        s.wake.notify_all();
        s.videoQueue.abort();
        s.audioQueue.abort();
        // Closing the device waits for a running callback to finish.
        if (s.device) {
            SDL_CloseAudioDevice(s.device);
        }
        for (std::thread* t : {&s.demuxThread, &s.videoThread, &s.audioThread}) {
            if (t->joinable()) {
                t->join();
            }
        }
        m_session.reset();
    }
    // The id is raised even with no session, and the queued events are cleared, so nothing from
    // the closed file is delivered.
    ++m_sessionId;
    m_pump.stop();
    {
        std::lock_guard lock(m_eventMutex);
        m_events.clear();
    }
    m_paused = false;
    m_currentFrame = QImage();
    // The sink is cleared only on request, because it may already be destroyed.
    if (clearSink && m_lastSink) {
        m_lastSink->clear();
    }
}

// psStop is emitted only when a file was open. closeOutput also forgets the sink, so a later track
// switch cannot present to it.
void PlayerEngine::Stop(bool closeOutput) {
    const bool wasOpen = bool(m_session);
    closeSession(closeOutput);
    if (closeOutput) {
        m_lastSink = nullptr;
    }
    m_probe.Close();
    m_probeTried = false;
    if (wasOpen) {
        emit OnState(TPlayState::psStop);
    }
}

void PlayerEngine::Pause() {
    if (!m_session || m_paused) {
        return;
    }
    holdPaused();
    post(m_sessionId, TPlayState::psPause);
}

// Freezes both clocks at the same instant. startSession also calls this before any thread runs,
// and then no event is posted.
void PlayerEngine::holdPaused() {
    Session& s = *m_session;
    m_paused = true;
    const int64_t now = player::nowMicros();
    s.paused = true;
    s.audioClock.setPaused(true, now);
    s.externalClock.setPaused(true, now);
}

void PlayerEngine::Resume() {
    if (!m_session || !m_paused) {
        return;
    }
    Session& s = *m_session;
    m_paused = false;
    // Both clocks resume from one shared instant before the threads are woken.
    const int64_t now = player::nowMicros();
    s.audioClock.setPaused(false, now);
    s.externalClock.setPaused(false, now);
    {
        std::lock_guard lock(s.control);
        s.paused = false;
    }
    s.wake.notify_all();
    post(m_sessionId, TPlayState::psResume);
}

// Records the request under the control mutex with the next serial, for the playback threads to
// carry out.
void PlayerEngine::Seek(int flags, int64_t position) {
    if (!m_session) {
        return;
    }
    Session& s = *m_session;
    // The position is clamped to [0, duration] when the duration is known: 90 s asked of a 60 s
    // file becomes 60 s.
    position = std::max<int64_t>(0, position);
    if (m_duration > 0) {
        position = std::min(position, m_duration);
    }
    const int serial = s.serial.load() + 1;
    {
        std::lock_guard lock(s.control);
        s.seekPending = true;
        s.seekPosition = position;
        s.seekFlags = flags;
        s.seekSerial = serial;
        // With SeekAnyFrame no exact target is kept (-1).
        s.exactTarget = (flags & SeekAnyFrame) ? -1 : position;
        s.targetSerial = serial;
        s.serial = serial;
    }
    const int64_t now = player::nowMicros();
    // The audio clock stays invalid until it is set again. Meanwhile the external clock, the shown
    // position and the played position all hold the target, and the external clock keeps the
    // current pause state.
    s.audioClock.invalidate();
    s.externalClock.set(position, now, serial);
    s.externalClock.setPaused(m_paused, now);
    s.shownPts = position;
    s.audioPlayedPts = position;
    // A pending end of the old serial is dropped by the pump.
    s.wake.notify_all();
}

// A hooked picture, when the hook made one, is returned in place of the decoded frame. Otherwise
// the frame is referenced under the lock and converted outside it. With no frame or a failed
// conversion, the result is a black picture of the frame size, at least 1×1.
QImage PlayerEngine::CurrentFrame() {
    if (!m_session || m_session->videoIndex < 0) {
        return QImage();
    }
    Session& s = *m_session;
    ff::FramePtr frame = ff::makeFrame();
    {
        std::lock_guard lock(s.shownMutex);
        if (!s.shownHooked.isNull()) {
            m_currentFrame = s.shownHooked.copy();
            return m_currentFrame;
        }
        if (s.shownFrame->data[0]) {
            av_frame_ref(frame.get(), s.shownFrame.get());
        }
    }
    if (!frame->data[0] || !m_uiConverter->toRgb(frame.get(), m_currentFrame)) {
        m_currentFrame =
            QImage(std::max(1, s.frameWidth), std::max(1, s.frameHeight), QImage::Format_RGB888);
        m_currentFrame.fill(Qt::black);
    }
    return m_currentFrame;
}

// Presents the last shown frame again through picturesOf. It uses a VideoWork of the UI thread's
// own, built on first use.
void PlayerEngine::Redraw() {
    if (!m_session || m_session->videoIndex < 0) {
        return;
    }
    Session& s = *m_session;
    ff::FramePtr frame = ff::makeFrame();
    {
        std::lock_guard lock(s.shownMutex);
        if (!s.shownFrame->data[0]) {
            return;
        }
        av_frame_ref(frame.get(), s.shownFrame.get());
    }
    if (!m_uiWork) {
        m_uiWork = std::make_unique<VideoWork>();
    }
    const int64_t pts = s.shownPts.load();
    const Pictures pictures = picturesOf(s, *m_uiWork, frame.get(), pts);
    if (s.sink && !pictures.shown.isNull()) {
        s.sink->present(pictures.shown, pts);
        s.sink->deliver();
    }
    std::lock_guard lock(s.shownMutex);
    // Unless the video thread has shown another frame meanwhile.
    if (s.shownFrame->data[0] == frame->data[0]) {
        s.shownHooked = pictures.hooked;
    }
}

// With video, the shown frame's time is reported. For sound alone the audio clock is used, falling
// back to the last played time when there is no device, the clock is unset, or it still belongs to
// an older serial.
int64_t PlayerEngine::CurrentPosition() const {
    if (!m_session) {
        return -1;
    }
    const Session& s = *m_session;
    if (s.videoIndex >= 0) {
        return s.shownPts.load();
    }
    if (!s.device) {
        return s.audioPlayedPts.load();
    }
    const int64_t clock = s.audioClock.get(player::nowMicros());
    if (clock == player::NoTime || s.audioClock.serial() != s.serial.load()) {
        return s.audioPlayedPts.load();
    }
    return std::max<int64_t>(0, clock);
}

int64_t PlayerEngine::ClockPosition() const {
    // Only the UI thread replaces the session; other callers run while it exists (a sink or
    // a hook called from the session's own threads).
    const Session* s = m_session.get();
    if (!s) {
        return NoClock;
    }
    const int64_t v = masterClock(*s, player::nowMicros());
    // masterClock's NoTime is mapped to the engine's NoClock.
    return v == player::NoTime ? NoClock : v;
}

// The probe is loaded on first use, once per opened file; opening a new file and Stop reset
// m_probeTried.
TAVProbe& PlayerEngine::Probe() {
    if (m_session && !m_probeTried) {
        m_probeTried = true;
        m_probe.LoadFile(m_fileName);
    }
    return m_probe;
}

void PlayerEngine::setAudioVolume(int volume) {
    // Clamped to 0..128, SDL's full mixing volume. The session reads this value through the
    // pointer set in openSession.
    m_volume = std::clamp(volume, 0, 128);
}

void PlayerEngine::setMute(bool mute) {
    m_mute = mute;
}

void PlayerEngine::setOnHook(THookHandler handler) {
    std::lock_guard lock(m_hookMutex);
    m_onHook = std::move(handler);
}

bool PlayerEngine::HasAudioOutput() const {
    return m_session && m_session->device != 0;
}

// pump never drops a serial of 0 because of a seek.
void PlayerEngine::post(int session, TPlayState state, int serial) {
    std::lock_guard lock(m_eventMutex);
    m_events.push_back({session, serial, state});
}

// Runs on the UI thread every 5 ms. It hands the sink its pictures, reports the position, then
// emits the queued state events. The events are swapped out under the lock, so handlers run
// without holding it.
void PlayerEngine::pump() {
    const int session = m_sessionId;
    if (m_session && m_session->sink) {
        m_session->sink->deliver();
    }
    std::deque<PendingEvent> events;
    {
        std::lock_guard lock(m_eventMutex);
        events.swap(m_events);
    }
    const int64_t pos = CurrentPosition();
    if (pos >= 0 &&
        (m_lastReported == INT64_MIN || std::abs(pos - m_lastReported) > PositionStep)) {
        m_lastReported = pos;
        emit OnPosition(pos);
    }
    for (const PendingEvent& e : events) {
        // A handler may have stopped, reopened or seeked: what is left belongs to the past.
        if (e.session != session || m_sessionId != session) {
            return;
        }
        // An event tied to a serial is dropped once a seek has replaced that serial.
        if (e.serial != 0 && (!m_session || e.serial != m_session->serial.load())) {
            continue;
        }
        emit OnState(e.state);
    }
}

} // namespace quarn
