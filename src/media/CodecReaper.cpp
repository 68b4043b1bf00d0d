#include "media/CodecReaper.h"

namespace quarn {

CodecReaper::~CodecReaper() {
    drain();
}

void CodecReaper::enqueue(std::unique_ptr<Item> item) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(item));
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
        std::unique_ptr<Item> item = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        item.reset();
        lock.lock();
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

} // namespace quarn
