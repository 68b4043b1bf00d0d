// A timed wait on a condition variable, for the media threads' short waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quarn {

// Measured on the system clock on purpose: libstdc++ waits on the steady clock through
// pthread_cond_clockwait, which ThreadSanitizer does not follow; pthread_cond_timedwait it
// does. The waits are short, so clock jumps do not matter.
template <typename Predicate>
bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
             std::chrono::microseconds d, Predicate p) {
    return cv.wait_until(lock, std::chrono::system_clock::now() + d, p);
}

} // namespace quarn
