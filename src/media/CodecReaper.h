// Frees codec contexts on a thread of its own. Closing a codec that runs threads of its own
// (x264's frame and lookahead threads, frame-threaded decoders) waits until they have finished
// every frame they were given, which can take longer than a stop may; a task stopped for good
// hands its contexts over here and ends without that wait.
//
// Ownership: hand() takes the context; from then on only the reaper's thread touches it. The
// thread runs while there is something to free and ends when the queue is empty. The owner
// (the encoder component) calls drain() before it is destroyed, so nothing is freed after it,
// nor during the program's static destruction.
#pragma once

#include "media/ffwrap.h"

#include <deque>
#include <mutex>
#include <thread>

namespace quarn {

class CodecReaper {
public:
    CodecReaper() = default;
    ~CodecReaper(); // drains
    CodecReaper(const CodecReaper&) = delete;
    CodecReaper& operator=(const CodecReaper&) = delete;

    // Any thread. Null contexts are ignored.
    void hand(ff::CodecContextPtr context);
    // Waits until everything handed over has been freed. Call when no thread hands over any
    // more (the owner's workers have been joined).
    void drain();
    // How many contexts wait or are being freed right now (for tests).
    int pending() const;

private:
    void run();

    mutable std::mutex m_mutex;
    std::deque<ff::CodecContextPtr> m_queue;
    int m_freeing = 0;    // contexts taken off the queue and not yet freed
    bool m_busy = false;  // the thread is running; it clears this as its last step
    std::thread m_thread; // the current or last thread
};

} // namespace quarn
