// The latest edits an editor's preview applies: the UI thread publishes an immutable copy each
// time a control changes, the player's video thread takes the copy in force for each frame. A
// frame therefore never sees half of a change, and the hook never reads a widget or a job
// record that the UI thread may be writing.
//
// Threads: publish and clear on the UI thread; latest on any thread. The lock is held only to
// swap or copy the pointer, never while a frame is processed; a copy stays valid for as long as
// its holder keeps it, whatever is published meanwhile.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace quarn {

template <class T> class Published {
public:
    void publish(T value) {
        auto next = std::make_shared<const T>(std::move(value));
        const std::lock_guard lock(m_mutex);
        m_latest.swap(next);
        // The previous copy (now in `next`) is released after the lock, possibly here, possibly
        // by a frame still holding it.
    }
    void clear() {
        std::shared_ptr<const T> old;
        const std::lock_guard lock(m_mutex);
        m_latest.swap(old);
    }
    // Null before the first publish and after clear.
    std::shared_ptr<const T> latest() const {
        const std::lock_guard lock(m_mutex);
        return m_latest;
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const T> m_latest;
};

} // namespace quarn
