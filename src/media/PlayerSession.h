// The state of one open file of a player (PlayerEngine): the demuxer, the decoders, the queues and
// clocks its threads share, and the audio device. Made by Open, destroyed by Stop after its threads
// have been joined. Internal to the media layer.
#pragma once

#include "media/FrameConvert.h"
#include "media/PlayerEngine.h"
#include "media/PlayerParts.h"
#include "media/SourcePicture.h"

#include <SDL2/SDL_audio.h>

#include <QSize>
#include <thread>

namespace quarn {

// What the video thread (and Redraw, on the UI thread) converts and scales frames with.
struct PlayerEngine::VideoWork {
    RgbConverter rgb;
    ff::SwsPtr display;                  // frame → display size
    ff::SwsPtr rescale;                  // hooked picture → display size
    ff::FramePtr held = ff::makeFrame(); // last frame an exact seek dropped
    // The picture as a viewer sees it (turned upright by the stream's display matrix, HDR
    // tone-mapped) before the hook and the sink see it; set up again when the decoded frames
    // change size or format.
    QString pictureFilters;
    VideoSourceParams stageFor;
    PictureStage stage;
    ff::FramePtr staged = ff::makeFrame();
};

struct PlayerEngine::Session {
    // Fixed once the threads run.
    ff::InputFormatPtr ic;
    int videoIndex = -1;
    int audioIndex = -1;
    // The file's sound tracks, read at the opening (the demuxer owns the context afterwards).
    QList<SourceTrack> audioSources;
    QList<TTrackInfo> audioTracks;
    ff::CodecContextPtr video;
    ff::CodecContextPtr audio;
    int64_t startTime = 0;     // microseconds, the file's start time
    int64_t frameDuration = 0; // microseconds, from the frame rate
    QSize displaySize;         // pictures handed to the sink have this size
    FrameSink* sink = nullptr;

    // Audio output; device 0 = none (audio then paces itself on the external clock).
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec deviceFormat{};
    int bytesPerSecond = 0;
    int64_t deviceLatency = 0; // microseconds between the callback's copy and the speaker
    player::AudioRing ring;
    const std::atomic<int>* volume = nullptr; // the owner's, 0..128
    const std::atomic<bool>* mute = nullptr;
    int id = 0; // the owner's session number, for its events

    std::atomic<bool> abort{false};
    std::atomic<bool> paused{false};
    // Bumped by every Seek; data and frames of an older serial are dropped.
    std::atomic<int> serial{1};

    player::PacketQueue videoQueue, audioQueue;

    // Control: the pending seek and the target of exact seeks, per serial.
    std::mutex control;
    std::condition_variable wake; // demuxer rests here; the video thread waits while paused
    bool seekPending = false;
    int64_t seekPosition = 0;
    int seekFlags = 0;
    int seekSerial = 0;
    int64_t exactTarget = -1; // for targetSerial: decoders drop what lies before it
    int targetSerial = 0;

    player::Clock audioClock, externalClock;
    // The serial whose stream has been decoded to its end (0: none yet).
    std::atomic<int> videoDone{0}, audioDone{0};
    std::atomic<int64_t> shownPts{-1};       // position of the picture shown
    std::atomic<int64_t> audioPlayedPts{-1}; // audio without a device: position of the sound

    // The shown frame, for CurrentFrame.
    std::mutex shownMutex;
    ff::FramePtr shownFrame = ff::makeFrame();
    QImage shownHooked; // the picture as the hook drew it, when the hook ran
    int frameWidth = 0, frameHeight = 0;

    std::thread demuxThread, videoThread, audioThread;

    int64_t targetFor(int serialNow) {
        std::lock_guard lock(control);
        return targetSerial == serialNow ? exactTarget : -1;
    }
    // Taken when the file opens: a demuxer may grow ic->streams while the threads read.
    AVStream* videoSt = nullptr;
    AVStream* audioSt = nullptr;
    AVStream* videoStream() const { return videoIndex >= 0 ? videoSt : nullptr; }
    AVStream* audioStream() const { return audioIndex >= 0 ? audioSt : nullptr; }
};

} // namespace quarn
