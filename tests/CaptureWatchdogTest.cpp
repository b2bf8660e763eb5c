// When the Windows recording device is opened again: a device that stops returning buffers
// while recording, against a clock of the test's own.

#include "app/capture/CaptureWatchdog.h"

#include <gtest/gtest.h>

namespace ondrel {
namespace {

using std::chrono::milliseconds;

TEST(CaptureWatchdog, ADeviceThatStopsDeliveringIsReopenedThenRetriedUntilBuffersReturn) {
    CaptureWatchdog watchdog;
    const auto t0 = CaptureWatchdog::Clock::time_point{} + std::chrono::hours(1);
    EXPECT_FALSE(watchdog.ReopenDue(t0 + milliseconds(5000))) << "not recording yet";

    watchdog.Start(t0);
    // A healthy device: a buffer every 23 ms, sometimes two at once, never a reopen.
    auto t = t0;
    for (int i = 0; i < 200; ++i) {
        t += milliseconds(i % 7 == 0 ? 46 : 23);
        watchdog.BufferArrived(t);
        EXPECT_FALSE(watchdog.ReopenDue(t + milliseconds(100)));
    }
    // Unplugged: nothing more. Reopened once the stall is clear, then every half second.
    EXPECT_FALSE(watchdog.ReopenDue(t + milliseconds(249)));
    EXPECT_TRUE(watchdog.ReopenDue(t + milliseconds(250)));
    EXPECT_FALSE(watchdog.ReopenDue(t + milliseconds(700)));
    EXPECT_TRUE(watchdog.ReopenDue(t + milliseconds(750)));
    EXPECT_TRUE(watchdog.ReopenDue(t + milliseconds(1250)));
    // Back: the next stall is noticed after the short wait again.
    watchdog.BufferArrived(t + milliseconds(1300));
    EXPECT_FALSE(watchdog.ReopenDue(t + milliseconds(1500)));
    EXPECT_TRUE(watchdog.ReopenDue(t + milliseconds(1550)));

    watchdog.Stop();
    EXPECT_FALSE(watchdog.ReopenDue(t + milliseconds(99999))) << "a stopped device is left alone";
}

} // namespace
} // namespace ondrel
