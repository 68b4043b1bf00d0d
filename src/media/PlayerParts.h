// Building blocks of TFFPlayer's playback threads: the packet queues between the demuxer and
// the decoders, the ring of decoded audio that SDL's callback copies from, and the clocks.
// Internal to the media layer.
#pragma once

#include "media/TimedWait.h"
#include "media/ffwrap.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace quarn::player {

inline constexpr int64_t NoTime = INT64_MIN;

// Monotonic microseconds, for the clocks.
inline int64_t nowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

using quarn::waitFor;

// One demuxed packet (or the end-of-stream marker) with the serial of the queue it entered.
struct QueuedPacket {
    ff::PacketPtr packet; // null for the end-of-stream marker
    int serial = 0;
};

// Demuxer → decoder. Bounded by the demuxer, which stops reading while the queues hold enough
// (see PacketQueue::enough); abortable; flush() drops everything and starts a new serial, so a
// decoder notices a seek by the serial of the next packet it pops. Any thread.
class PacketQueue {
public:
    void put(ff::PacketPtr packet);
    void putEnd();
    // Blocks until a packet is there or the queue is aborted (then false).
    bool pop(QueuedPacket& out);
    void flush(int serial);
    void abort();
    int serial() const;
    // True when the queue holds more than a second (and 25 packets) of its stream, or the
    // stream is over: the demuxer may rest.
    bool enough(AVRational timeBase) const;
    int64_t bytes() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<QueuedPacket> m_packets;
    int64_t m_bytes = 0;
    int64_t m_duration = 0;
    int m_serial = 1;
    bool m_aborted = false;
    bool m_ended = false;
};

// Decoded audio on its way to SDL's callback: a single-producer single-consumer ring of
// fixed chunks, all memory allocated up front. The audio thread fills, the callback only copies
// (no lock, no allocation). Each chunk carries the serial it was decoded under and the time of
// its first byte, so the callback skips stale chunks after a seek and keeps the audio clock.
class AudioRing {
public:
    static constexpr int ChunkBytes = 8192;
    static constexpr int ChunkCount = 24;

    struct Chunk {
        int serial = 0;
        int64_t pts = 0; // microseconds from the file's start at data[0]
        int size = 0;
        int read = 0;
        std::array<uint8_t, ChunkBytes> data{};
    };

    AudioRing() : m_chunks(ChunkCount) {}

    // Producer: the next free chunk, or null when the ring is full.
    Chunk* writable();
    void publish();
    // Consumer: the oldest filled chunk, or null when the ring is empty.
    Chunk* readable();
    void release();
    bool empty() const;

private:
    std::vector<Chunk> m_chunks;
    std::atomic<uint64_t> m_head{0}; // next chunk the consumer reads
    std::atomic<uint64_t> m_tail{0}; // next chunk the producer fills
};

// A playback clock: a time that advances with the wall clock unless paused. Short lock; any
// thread (also SDL's callback).
class Clock {
public:
    void set(int64_t pts, int64_t now, int serial);
    // NoTime when never set.
    int64_t get(int64_t now) const;
    int serial() const;
    void setPaused(bool paused, int64_t now);
    void invalidate();

private:
    int64_t value(int64_t now) const;
    mutable std::mutex m_mutex;
    int64_t m_pts = NoTime;
    int64_t m_base = 0;
    int m_serial = 0;
    bool m_paused = false;
};

} // namespace quarn::player
