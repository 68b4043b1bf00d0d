/*
 * Implements the primitives the playback threads share: a locked packet queue with seek serials, a
 * lock-free single-producer single-consumer audio ring, and a pausable clock. The demuxer puts
 * packets and a null end marker that a decoder pops, while flush on a seek empties the queue and
 * stamps later packets with the new serial. abort wakes every waiting pop and makes all later pops
 * fail. The ring's head and tail counters only grow and index chunks modulo the chunk count, so
 * tail minus head is the number of filled chunks. The clock stores a pts and the wall time it was
 * set, and extrapolates from them.
 */
#include "media/PlayerParts.h"

namespace quarn::player {

void PacketQueue::put(ff::PacketPtr packet) {
    std::lock_guard lock(m_mutex);
    if (m_aborted) {
        return;
    }
    m_bytes += packet->size;
    m_duration += packet->duration;
    // Each packet carries the serial current when it entered, so after flush(n) every later pop
    // returns serial n.
    m_packets.push_back({std::move(packet), m_serial});
    m_cond.notify_one();
}

void PacketQueue::putEnd() {
    std::lock_guard lock(m_mutex);
    m_packets.push_back({nullptr, m_serial});
    m_ended = true;
    m_cond.notify_one();
}

bool PacketQueue::pop(QueuedPacket& out) {
    std::unique_lock lock(m_mutex);
    // An abort wins over queued packets: pop returns false without draining what is left.
    m_cond.wait(lock, [this] { return m_aborted || !m_packets.empty(); });
    if (m_aborted) {
        return false;
    }
    out = std::move(m_packets.front());
    m_packets.pop_front();
    if (out.packet) {
        m_bytes -= out.packet->size;
        m_duration -= out.packet->duration;
    }
    return true;
}

void PacketQueue::flush(int serial) {
    std::lock_guard lock(m_mutex);
    m_packets.clear();
    m_bytes = 0;
    m_duration = 0;
    m_serial = serial;
    m_ended = false;
}

void PacketQueue::abort() {
    std::lock_guard lock(m_mutex);
    m_aborted = true;
    m_cond.notify_all();
}

int PacketQueue::serial() const {
    std::lock_guard lock(m_mutex);
    return m_serial;
}

bool PacketQueue::enough(AVRational timeBase) const {
    std::lock_guard lock(m_mutex);
    if (m_ended || m_aborted) {
        return true;
    }
    // Both bounds must hold. For example, 30 packets totalling a duration of 1200 at time base
    // 1/1000 make 1.2 s, which is enough. When no packet has a duration, only the count matters.
    return m_packets.size() > 25 &&
           (m_duration == 0 || av_q2d(timeBase) * double(m_duration) > 1.0);
}

int64_t PacketQueue::bytes() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

AudioRing::Chunk* AudioRing::writable() {
    const uint64_t tail = m_tail.load(std::memory_order_relaxed);
    // Full when the producer is a whole ring ahead of the consumer. The acquire pairs with
    // release(), so a chunk is not overwritten before the callback has finished with it.
    if (tail - m_head.load(std::memory_order_acquire) >= uint64_t(m_chunks.size())) {
        return nullptr;
    }
    return &m_chunks[tail % m_chunks.size()];
}

void AudioRing::publish() {
    m_tail.fetch_add(1, std::memory_order_release);
}

AudioRing::Chunk* AudioRing::readable() {
    const uint64_t head = m_head.load(std::memory_order_relaxed);
    if (head == m_tail.load(std::memory_order_acquire)) {
        return nullptr;
    }
    return &m_chunks[head % m_chunks.size()];
}

void AudioRing::release() {
    m_head.fetch_add(1, std::memory_order_release);
}

bool AudioRing::empty() const {
    return m_head.load(std::memory_order_acquire) == m_tail.load(std::memory_order_acquire);
}

void Clock::set(int64_t pts, int64_t now, int serial) {
    std::lock_guard lock(m_mutex);
    m_pts = pts;
    m_base = now;
    m_serial = serial;
}

int64_t Clock::value(int64_t now) const {
    if (m_pts == NoTime || m_paused) {
        return m_pts;
    }
    return m_pts + (now - m_base);
}

int64_t Clock::get(int64_t now) const {
    std::lock_guard lock(m_mutex);
    return value(now);
}

int Clock::serial() const {
    std::lock_guard lock(m_mutex);
    return m_serial;
}

void Clock::setPaused(bool paused, int64_t now) {
    std::lock_guard lock(m_mutex);
    // Folds the elapsed time into m_pts before the state changes, so pausing freezes the value and
    // resuming continues from it without a jump.
    m_pts = value(now);
    m_base = now;
    m_paused = paused;
}

void Clock::invalidate() {
    std::lock_guard lock(m_mutex);
    m_pts = NoTime;
    m_serial = 0;
}

} // namespace quarn::player
