#include "media/EncoderThread.h"

#include "media/TimedWait.h"

namespace quarn {

EncoderThread::EncoderThread(ff::CodecContextPtr context) : m_context(std::move(context)) {
    m_thread = std::thread([this] { run(); });
}

EncoderThread::~EncoderThread() {
    {
        std::lock_guard lock(m_mutex);
        m_leave = true;
    }
    m_work.notify_one();
    m_thread.join(); // waits for the encoder call in progress, if any
    // m_context, m_frames and m_packets are freed by their owners' destructors.
}

int EncoderThread::send(AVFrame* frame) {
    std::unique_lock lock(m_mutex);
    if (m_flushSent || m_ended) {
        return AVERROR_EOF;
    }
    if (m_frames.size() >= kQueuedFrames) {
        return AVERROR(EAGAIN);
    }
    ff::FramePtr queued;
    if (frame) {
        queued = ff::makeFrame();
        av_frame_move_ref(queued.get(), frame);
    } else {
        m_flushSent = true;
    }
    m_frames.push_back(std::move(queued));
    lock.unlock();
    m_work.notify_one();
    return 0;
}

int EncoderThread::receive(AVPacket* packet) {
    std::lock_guard lock(m_mutex);
    if (!m_packets.empty()) {
        av_packet_move_ref(packet, m_packets.front().get());
        m_packets.pop_front();
        return 0;
    }
    if (m_error < 0) {
        return m_error;
    }
    return m_ended ? AVERROR_EOF : AVERROR(EAGAIN);
}

void EncoderThread::waitForChange(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // Room in the queue matters only until the flush was sent: after it, waiting means
    // waiting for the encoder's last packets.
    waitFor(m_changed, lock, timeout, [this] {
        return m_ended || !m_packets.empty() || (!m_flushSent && m_frames.size() < kQueuedFrames);
    });
}

void EncoderThread::run() {
    std::unique_lock lock(m_mutex);
    int ret = 0;
    while (ret >= 0 || ret == AVERROR(EAGAIN)) {
        m_work.wait(lock, [this] { return m_leave || !m_frames.empty(); });
        if (m_leave) {
            break;
        }
        ff::FramePtr frame = std::move(m_frames.front());
        m_frames.pop_front();
        lock.unlock();
        m_changed.notify_one();

        ret = avcodec_send_frame(m_context.get(), frame.get()); // null = the flush
        frame.reset();
        while (ret >= 0) {
            ff::PacketPtr packet = ff::makePacket();
            ret = avcodec_receive_packet(m_context.get(), packet.get());
            if (ret < 0) {
                break;
            }
            lock.lock();
            m_packets.push_back(std::move(packet));
            const bool leave = m_leave;
            lock.unlock();
            m_changed.notify_one();
            if (leave) {
                break; // the flush's packets are not wanted any more
            }
        }
        lock.lock();
    }
    if (ret < 0 && ret != AVERROR_EOF && ret != AVERROR(EAGAIN)) {
        m_error = ret;
    }
    m_ended = true;
    lock.unlock();
    m_changed.notify_one();
}

} // namespace quarn
