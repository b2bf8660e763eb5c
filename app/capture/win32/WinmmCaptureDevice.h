#pragma once

// The capture device on Windows: wave-input device 0 through winmm, notifying the main window
// (CALLBACK_WINDOW). Each filled buffer arrives as MM_WIM_DATA on the GUI thread; the window
// procedure hands it to OnData, which gives it to the program.
//
// A device that stops handing buffers back while recording (unplugged, or the device changed)
// is opened again by itself, with the same buffers, every half second until buffers come back
// (CaptureWatchdog): a timer of the window drives OnTimer. The reset before a reopen posts
// MM_WIM_DATA for both buffers under the old handle, and the same headers are queued to the new
// device at once; such a late message finds its header queued again, not done, and is ignored
// (winmm may give the new device the old handle's value, so the handle alone cannot tell).
//
// At rest the program holds the device (HoldSilence): a buffer of pure silence is then queued
// again at once instead of being handed to the program (SilenceHold.h). winmm still posts its
// message for it; the frame's work is what is saved.

#include "app/capture/CaptureDevice.h"
#include "app/capture/CaptureWatchdog.h"
#include "app/capture/SilenceHold.h"

#include <windows.h>

#include <mmsystem.h>

#include <array>

namespace ondrel {

class WinmmCaptureDevice : public CaptureDevice {
public:
    WinmmCaptureDevice() = default;
    ~WinmmCaptureDevice() override;
    WinmmCaptureDevice(const WinmmCaptureDevice&) = delete;
    WinmmCaptureDevice& operator=(const WinmmCaptureDevice&) = delete;

    // The window that receives MM_WIM_DATA; set before Open.
    void SetWindow(HWND window) { window_ = window; }

    int Open(CaptureTarget& target) override;
    void Prepare(CaptureHeader& header) override;
    void AddBuffer(CaptureHeader& header) override;
    void Start() override;
    void Unprepare(CaptureHeader& header) override;
    // Stops recording and resets the device, which hands back every queued buffer; the device
    // is closed once the buffers are unprepared, before they are freed.
    void Stop() override;
    void HoldSilence(bool hold) override { hold_.Set(hold); }

    // MM_WIM_DATA: wParam the device, lParam the header.
    void OnData(HWAVEIN device, WAVEHDR* header);
    // WM_TIMER with WatchdogTimer: opens the device again when it stopped delivering.
    void OnTimer();
    static constexpr UINT_PTR WatchdogTimer = 0x0D1E;

    // How many times the device was opened again by itself.
    int reopens() const { return reopens_; }

private:
    struct Slot {
        CaptureHeader* header = nullptr;
        WAVEHDR wave{};
    };
    Slot* SlotOf(CaptureHeader& header);
    void CloseWhenUnprepared();
    MMRESULT OpenDevice();
    void CloseNow();
    // Closes the device once its buffers are back; false when winmm would not close it.
    bool CloseDevice();
    void Reopen();

    HWND window_ = nullptr;
    HWAVEIN device_ = nullptr;
    CaptureTarget* target_ = nullptr;
    bool stopped_ = false;
    std::array<Slot, 2> slots_{};
    CaptureWatchdog watchdog_;
    SilenceHold hold_;
    int reopens_ = 0;
};

} // namespace ondrel
