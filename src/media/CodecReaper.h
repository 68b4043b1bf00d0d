// Frees codec contexts on a thread of its own. Closing a codec that runs threads of its own
// (x264's frame and lookahead threads, frame-threaded decoders) waits until they have finished
// every frame they were given, which can take longer than a stop may; a task stopped for good
// hands its contexts over here and ends without that wait. The same goes for a video encoder
// thread (EncoderThread) still inside a call: destroying it waits for that call to return.
//
// Ownership: hand() takes the context or encoder thread; from then on only the reaper's thread
// touches it. The
// thread runs while there is something to free and ends when the queue is empty. The owner
// (the encoder component) calls drain() before it is destroyed, so nothing is freed after it,
// nor during the program's static destruction.
#pragma once

#include "media/EncoderThread.h"
#include "media/ffwrap.h"

#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace quarn {

class CodecReaper {
public:
    CodecReaper() = default;
    ~CodecReaper(); // drains
    CodecReaper(const CodecReaper&) = delete;
    CodecReaper& operator=(const CodecReaper&) = delete;

    // Any thread. Null owners are ignored.
    void hand(ff::CodecContextPtr context) { handOver(std::move(context)); }
    void hand(std::unique_ptr<EncoderThread> encoder) { handOver(std::move(encoder)); }
    // Waits until everything handed over has been freed. Call when no thread hands over any
    // more (the owner's workers have been joined).
    void drain();

private:
    // Whatever is handed over, kept in one queue: freeing an item is destroying its holder.
    struct Item {
        virtual ~Item() = default;
    };
    template <typename Owner> struct Holder : Item {
        explicit Holder(Owner o) : owner(std::move(o)) {}
        Owner owner;
    };
    template <typename Owner> void handOver(Owner owner) {
        if (owner) {
            enqueue(std::make_unique<Holder<Owner>>(std::move(owner)));
        }
    }
    void enqueue(std::unique_ptr<Item> item);
    void run();

    std::mutex m_mutex;
    std::deque<std::unique_ptr<Item>> m_queue;
    bool m_busy = false;  // the thread is running; it clears this as its last step
    std::thread m_thread; // the current or last thread
};

} // namespace quarn
