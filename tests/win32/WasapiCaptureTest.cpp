// The Windows program's packet capture for real, under Wine with a private PulseAudio server
// (tests/win32/wasapi-test.sh plays a tone at transform bin 10 into its sink):
// - the shared path of "what is playing" (the audio engine converting to 16-bit stereo at
//   22050 Hz, the gathering into 2048-byte buffers, the delivery to the GUI thread through a
//   window message) records Wine's "Monitor of …" capture endpoint, which hears what plays
//   into the sink as a loopback of it would; the tone reaches the analysis at its bin;
// - a loopback of the default output, which this Wine cannot record, fails to open with an
//   error, so the program falls back to the recording device (its message is shown by the
//   desktop test).
// Loopback itself is verified only on real Windows.

#include "app/capture/CaptureBuffers.h"
#include "app/capture/PacketCaptureDevice.h"
#include "app/capture/win32/WasapiPacketStream.h"
#include "dsp/ChannelAnalysis.h"

#include "ToneAnalyser.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace ondrel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT PacketsMessage = WM_APP + 1;

using Analyser = test::ToneAnalyser;

// The GUI side: a message-only window receives the device's messages, as the program's window.
HWND MessageWindow() {
    return CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Runs the message loop for up to `seconds`, dispatching the device's buffers, until `done`.
template <typename Done>
void Pump(HWND window, PacketCaptureDevice& device, double seconds, Done done) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end && !done()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
            if (message.message == PacketsMessage) {
                device.DispatchReady();
            }
        }
    }
}

TEST(WasapiCapture, AToneInTheSinkReachesTheAnalysisThroughTheMonitorEndpoint) {
    const HWND window = MessageWindow();
    ASSERT_NE(window, nullptr);
    PacketCaptureDevice device(std::make_unique<WasapiPacketStream>(L"Monitor of"),
                               [window] { PostMessageW(window, PacketsMessage, 0, 0); });
    Analyser analyser;
    CaptureBuffers buffers;
    device.SelectSource(CaptureSource::WhatIsPlaying);
    ASSERT_EQ(buffers.OpenCapture(device, analyser), CaptureOk);
    device.Start();
    const auto started = Clock::now();
    Pump(window, device, 10.0,
         [&] { return analyser.frames > 40 && analyser.peak >= 9 && analyser.peak <= 11; });
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    buffers.FreeCaptureBuffers(device);
    std::printf("monitor endpoint: %d buffers in %.2f s, peak at bin %zu, level %.1f\n",
                analyser.frames, seconds, analyser.peak, analyser.level);
    EXPECT_GT(analyser.frames, 40);
    EXPECT_TRUE(analyser.peak >= 9 && analyser.peak <= 11) << analyser.peak;
    EXPECT_GT(analyser.level, 10.0); // the tone is a quarter of full scale
    DestroyWindow(window);
}

TEST(WasapiCapture, ALoopbackThisWineCannotRecordFailsToOpen) {
    const HWND window = MessageWindow();
    PacketCaptureDevice device(std::make_unique<WasapiPacketStream>(),
                               [window] { PostMessageW(window, PacketsMessage, 0, 0); });
    Analyser analyser;
    CaptureBuffers buffers;
    device.SelectSource(CaptureSource::WhatIsPlaying);
    const int result = buffers.OpenCapture(device, analyser);
    std::printf("loopback of the default output: open result %d\n", result);
    EXPECT_NE(result, CaptureOk) << "this Wine records loopback now: test it for real";
    buffers.FreeCaptureBuffers(device);
    DestroyWindow(window);
}

} // namespace
} // namespace ondrel
