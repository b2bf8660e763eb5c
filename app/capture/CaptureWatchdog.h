#pragma once

// Notices a recording device that stopped handing buffers back while recording: unplugged, or
// the default input changed under it, which leaves a wave-in device silent for good. The device
// is then to be opened again, and again every half second until buffers come back, as the
// Linux program retries after losing its sound server.

#include <chrono>

namespace ondrel {

class CaptureWatchdog {
public:
    using Clock = std::chrono::steady_clock;
    // Clearly longer than the two buffer periods (46 ms) a healthy device ever leaves between
    // buffers, yet short enough that the views' stop is barely seen.
    static constexpr auto Stall = std::chrono::milliseconds(250);
    static constexpr auto RetryInterval = std::chrono::milliseconds(500);

    void Start(Clock::time_point now) {
        running_ = true;
        retrying_ = false;
        last_ = now;
    }
    void Stop() { running_ = false; }
    void BufferArrived(Clock::time_point now) {
        retrying_ = false;
        last_ = now;
    }
    // Whether the device is to be opened again now; each yes starts the wait for the next.
    bool ReopenDue(Clock::time_point now) {
        if (!running_ || now - last_ < (retrying_ ? RetryInterval : Stall)) {
            return false;
        }
        retrying_ = true;
        last_ = now;
        return true;
    }

private:
    bool running_ = false;
    bool retrying_ = false;
    Clock::time_point last_{};
};

} // namespace ondrel
