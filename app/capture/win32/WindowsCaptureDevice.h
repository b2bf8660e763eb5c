#pragma once

// The Windows program's capture device: the recording device through winmm (wave-in device 0),
// or what is playing through the audio engine's loopback of the default output (WASAPI, with
// PacketCaptureDevice), or one program's sound through the engine's process loopback (the same
// packet device; CaptureNotSupported before Windows 10 build 20348). SelectSource picks which one
// the next Open opens; every other call goes to the one that was opened. Both notify the main
// window: winmm with MM_WIM_DATA, the loopback with CapturePacketsMessage, whose handler calls
// playing().DispatchReady().

#include "app/capture/PacketCaptureDevice.h"
#include "app/capture/win32/WinmmCaptureDevice.h"

#include <windows.h>

#include <cstdint>

namespace ondrel {

inline constexpr UINT CapturePacketsMessage = WM_APP + 1;

class WindowsCaptureDevice : public CaptureDevice {
public:
    // `windowsBuild`: the build of the Windows that runs, which decides whether one program's
    // sound can be recorded (build 20348 and later).
    explicit WindowsCaptureDevice(uint32_t windowsBuild);

    // The window that receives the devices' messages; set before Open.
    void SetWindow(HWND window);

    void SelectSource(CaptureSource source) override { source_ = source; }
    void SelectProgram(std::string_view name) override { playing_.SelectProgram(name); }
    // The programs with an audio session now; none where this Windows cannot record one.
    PlayingPrograms ListPlayingPrograms() override;
    int Open(CaptureTarget& target) override;
    void Prepare(CaptureHeader& header) override { opened().Prepare(header); }
    void AddBuffer(CaptureHeader& header) override { opened().AddBuffer(header); }
    void Start() override { opened().Start(); }
    void Unprepare(CaptureHeader& header) override { opened().Unprepare(header); }
    void Stop() override { opened().Stop(); }
    void HoldSilence(bool hold) override { opened().HoldSilence(hold); }

    WinmmCaptureDevice& recording() { return recording_; }
    PacketCaptureDevice& playing() { return playing_; }

private:
    CaptureDevice& opened() {
        return opened_ != nullptr ? *opened_ : static_cast<CaptureDevice&>(recording_);
    }

    bool processCapture_; // this Windows records one process tree's sound
    HWND window_ = nullptr;
    CaptureSource source_ = CaptureSource::RecordingDevice;
    WinmmCaptureDevice recording_;
    PacketCaptureDevice playing_;
    CaptureDevice* opened_ = nullptr;
};

} // namespace ondrel
