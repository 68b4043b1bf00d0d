// Runs one conversion (one input, one output) through TFFmpegVCL and waits for its end while
// serving the calling thread's event loop. For headless callers: the command-line converter,
// scripts, tests. Call on a thread with a running QCoreApplication (normally the main thread).
#pragma once

#include "media/MediaEvents.h"
#include "media/Options.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace quarn {

class TFFmpegVCL;

class SingleConversion {
public:
    SingleConversion();
    ~SingleConversion();

    // Called on the calling thread with each progress event.
    std::function<void(const TProgressInfo&)> onProgress;
    // The frame hook for the conversion; used when out.CustomHook is on.
    TCustomHookEvent hook;

    // Converts and returns the task's end. An input that cannot be opened or options the
    // encoder rejects give Failed with the reason in ErrorText.
    TTerminateInfo run(const TInputOptions& in, const TOutputOptions& out);
    // Asks a running conversion to stop (it ends cleanly, not finished). Any thread, also a
    // signal handler.
    void requestStop();

    TFFmpegVCL& encoder() { return *m_vcl; }

private:
    std::unique_ptr<TFFmpegVCL> m_vcl;
    std::atomic<bool> m_stopRequested{false};
};

// The hook that leaves every picture as it is (it still costs the two conversions).
TCustomHookEvent identityHook();

// "  42.0%  speed 3.10x  remaining 00:00:12" from a progress event and the seconds elapsed;
// "measuring loudness  42.0%" while the task measures its loudness before converting.
QString progressLine(const TProgressInfo& info, double elapsedSeconds);

} // namespace quarn
