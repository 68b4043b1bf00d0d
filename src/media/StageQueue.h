// A bounded queue between two stages of a conversion task: one thread puts, another takes.
// Bounded by the number of items and by their bytes, so the memory a task holds stays flat
// however long its file is; an item that finds the queue empty is always let in, however big.
// abort() ends the waits on both sides for good: the taker gets nothing more and the putter's
// items are refused. Any thread; every item belongs to the queue from put to take.
#pragma once

#include "media/TimedWait.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

namespace quarn {

template <typename T> class StageQueue {
public:
    enum class Put { Done, Full, Aborted };

    StageQueue(size_t maxItems, int64_t maxBytes) : m_maxItems(maxItems), m_maxBytes(maxBytes) {}
    StageQueue(const StageQueue&) = delete;
    StageQueue& operator=(const StageQueue&) = delete;

    // Waits at most `wait` for room. Takes the item (moved from) only when Done; Full leaves
    // it with the caller, who may look for a stop and try again.
    Put put(T& item, int64_t bytes, std::chrono::microseconds wait) {
        std::unique_lock lock(m_mutex);
        waitFor(m_room, lock, wait, [&] { return m_aborted || fits(bytes); });
        if (m_aborted) {
            return Put::Aborted;
        }
        if (!fits(bytes)) {
            return Put::Full;
        }
        m_bytes += bytes;
        m_items.emplace_back(std::move(item), bytes);
        lock.unlock();
        m_ready.notify_one();
        return Put::Done;
    }

    // Lets the item in whatever the queue holds (the stream's end, which must get through);
    // false when aborted.
    bool putLast(T item) {
        {
            std::lock_guard lock(m_mutex);
            if (m_aborted) {
                return false;
            }
            m_items.emplace_back(std::move(item), 0);
        }
        m_ready.notify_one();
        return true;
    }

    // Waits for the next item; false once aborted.
    bool take(T& out) {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_aborted || !m_items.empty(); });
        if (m_aborted) {
            return false;
        }
        out = std::move(m_items.front().first);
        m_bytes -= m_items.front().second;
        m_items.pop_front();
        lock.unlock();
        m_room.notify_one();
        return true;
    }

    void abort() {
        {
            std::lock_guard lock(m_mutex);
            m_aborted = true;
            m_items.clear();
            m_bytes = 0;
        }
        m_ready.notify_all();
        m_room.notify_all();
    }

private:
    bool fits(int64_t bytes) const {
        return m_items.empty() || (m_items.size() < m_maxItems && m_bytes + bytes <= m_maxBytes);
    }

    const size_t m_maxItems;
    const int64_t m_maxBytes;
    std::mutex m_mutex;
    std::condition_variable m_ready; // an item came, or the queue was aborted
    std::condition_variable m_room;  // an item left, or the queue was aborted
    std::deque<std::pair<T, int64_t>> m_items;
    int64_t m_bytes = 0;
    bool m_aborted = false;
};

} // namespace quarn
