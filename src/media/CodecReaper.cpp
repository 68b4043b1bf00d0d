#include "media/CodecReaper.h"

namespace quarn {

CodecReaper::~CodecReaper() {
    drain();
}

void CodecReaper::hand(ff::CodecContextPtr context) {
    if (!context) {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(context));
    if (m_busy) {
        return; // the running thread takes it before it ends
    }
    // A previous thread has found the queue empty and cleared m_busy as its last step: joining
    // it waits for nothing but its return.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_busy = true;
    m_thread = std::thread([this] { run(); });
}

void CodecReaper::run() {
    std::unique_lock lock(m_mutex);
    while (!m_queue.empty()) {
        ff::CodecContextPtr context = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_freeing;
        lock.unlock();
        context.reset();
        lock.lock();
        --m_freeing;
    }
    m_busy = false;
}

void CodecReaper::drain() {
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        thread = std::move(m_thread);
    }
    if (thread.joinable()) {
        thread.join();
    }
}

int CodecReaper::pending() const {
    std::lock_guard lock(m_mutex);
    return int(m_queue.size()) + m_freeing;
}

} // namespace quarn
