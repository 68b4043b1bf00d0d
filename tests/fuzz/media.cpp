// The media probe and the decoders on any bytes, as a file added to the list meets them: the
// probe opens and analyses it (ff::openInput) and answers what the window shows about it; then
// the decoders of the default video and audio streams are opened and fed the first packets.
#include "media/LinkedEngine.h"
#include "media/MediaInput.h"
#include "media/TAVProbe.h"

#include "FuzzInput.h"

#include <algorithm>
#include <array>

using namespace quarn;

namespace {

// One input must stay a matter of milliseconds: a bounded number of packets, frames, pixels per
// picture and bytes per allocation.
constexpr int MaxPackets = 64;
constexpr int MaxFrames = 256;
constexpr int MaxStreamsAsked = 16;
constexpr int64_t MaxPixels = 1024 * 1024;
constexpr size_t MaxAllocation = 256 * 1024 * 1024;

void noLog(void*, int, const char*, va_list) {}

ff::CodecContextPtr openDecoder(const AVStream* st) {
    ff::Dictionary options;
    options.set("threads", "1");
    options.set("max_pixels", MaxPixels);
    return ff::openDecoder(st, options);
}

void receiveFrames(AVCodecContext* dec, AVFrame* frame, int& frames) {
    while (frames < MaxFrames && avcodec_receive_frame(dec, frame) >= 0) {
        ++frames;
        av_frame_unref(frame);
    }
}

void askProbe(const TAVProbe& probe) {
    probe.StreamsText();
    probe.FileStreamInfo();
    const int count = probe.StreamCount();
    QUARN_FUZZ_CHECK(count > 0);
    QUARN_FUZZ_CHECK(probe.VideoStreamCount() + probe.AudioStreamCount() <= count);
    const int video = probe.DefaultVideoStream();
    const int audio = probe.DefaultAudioStream();
    QUARN_FUZZ_CHECK(video < 0 || probe.IsVideoStream(video));
    QUARN_FUZZ_CHECK(audio < 0 || probe.IsAudioStream(audio));
    for (int i = -1; i <= std::min(count, MaxStreamsAsked); ++i) {
        probe.VideoStreamInfo(i);
        probe.AudioStreamInfo(i);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_callback(noLog);
    av_max_alloc(MaxAllocation);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::inputFile(data, size, QStringLiteral("input"));
    const auto probeOwner = linkedEngine().createProbe();
    TAVProbe& probe = *probeOwner;
    if (!probe.LoadFile(path)) {
        QUARN_FUZZ_CHECK(!probe.LastError().isEmpty());
        return 0;
    }
    askProbe(probe);

    // The probe's answers are all taken: its context is read on, as a conversion reads its own.
    auto* ic = const_cast<AVFormatContext*>(probe.context());
    const std::array<int, 2> wanted{probe.DefaultVideoStream(), probe.DefaultAudioStream()};
    std::array<ff::CodecContextPtr, 2> decoders;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i] >= 0) {
            decoders[i] = openDecoder(ic->streams[wanted[i]]);
        }
    }
    const ff::PacketPtr packet = ff::makePacket();
    const ff::FramePtr frame = ff::makeFrame();
    int frames = 0;
    for (int n = 0; n < MaxPackets && av_read_frame(ic, packet.get()) >= 0; ++n) {
        for (size_t i = 0; i < wanted.size(); ++i) {
            if (decoders[i] && packet->stream_index == wanted[i] &&
                avcodec_send_packet(decoders[i].get(), packet.get()) >= 0) {
                receiveFrames(decoders[i].get(), frame.get(), frames);
            }
        }
        av_packet_unref(packet.get());
    }
    for (const ff::CodecContextPtr& dec : decoders) {
        if (dec && avcodec_send_packet(dec.get(), nullptr) >= 0) {
            receiveFrames(dec.get(), frame.get(), frames);
        }
    }
    return 0;
}
