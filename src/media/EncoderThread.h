// Runs one encoder on a thread of its own, so the task that feeds it never waits inside an
// encoder call it cannot interrupt (x264 at a slow preset can spend seconds in one
// avcodec_send_frame while its lookahead and frame threads catch up). The task thread stays
// free to see a stop and end.
//
// The calls mirror avcodec_send_frame/avcodec_receive_packet and are made by the task thread
// only:
//   send(frame)    takes the frame's references (0), or returns EAGAIN while the small queue
//                  is full, or AVERROR_EOF once the flush was sent or the encoder failed;
//                  send(nullptr) queues the flush;
//   receive(pkt)   moves the next encoded packet into pkt (0), or returns EAGAIN when none is
//                  ready, AVERROR_EOF after the flush's last packet, or the encoder's error;
//   waitForChange  waits (bounded) until one of these may answer differently.
//
// Ownership: the codec context, every queued frame and every packet not yet received belong to
// this object; the context is touched only by its thread once it runs. The destructor makes
// the thread leave after the call in progress and joins it, then frees the context, whose
// close may in turn wait for the codec's own threads; a stopped task therefore hands the whole
// object to the CodecReaper instead of destroying it on its own thread.
#pragma once

#include "media/ffwrap.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quarn {

class EncoderThread {
public:
    explicit EncoderThread(ff::CodecContextPtr context); // starts the thread
    ~EncoderThread();
    EncoderThread(const EncoderThread&) = delete;
    EncoderThread& operator=(const EncoderThread&) = delete;

    int send(AVFrame* frame);
    int receive(AVPacket* packet);
    void waitForChange(std::chrono::milliseconds timeout);

private:
    void run();

    // Frames the thread has not taken yet: two are enough to keep it busy while the task
    // filters the next one, and hold little memory.
    static constexpr size_t kQueuedFrames = 2;

    ff::CodecContextPtr m_context;
    std::mutex m_mutex;
    std::condition_variable m_work;    // the task queued a frame or asked the thread to leave
    std::condition_variable m_changed; // the thread took a frame, gave a packet or ended
    std::deque<ff::FramePtr> m_frames; // a null entry is the flush
    std::deque<ff::PacketPtr> m_packets;
    bool m_flushSent = false;
    bool m_leave = false; // set by the destructor
    bool m_ended = false; // the thread gave its last packet (or failed)
    int m_error = 0;      // the encoder's error, if it failed
    std::thread m_thread;
};

} // namespace quarn
