#pragma once

// The capture device on Windows: wave-input device 0 through winmm, notifying the main window
// (CALLBACK_WINDOW). Each filled buffer arrives as MM_WIM_DATA on the GUI thread; the window
// procedure hands it to OnData, which gives it to the program.
//
// A device that stops handing buffers back while recording (unplugged, or the default input
// changed) is opened again by itself, with the same buffers, every half second until buffers
// come back (CaptureWatchdog): a timer of the window drives OnTimer.

#include "app/capture/CaptureDevice.h"
#include "app/capture/CaptureWatchdog.h"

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
    void Reopen();

    HWND window_ = nullptr;
    HWAVEIN device_ = nullptr;
    CaptureTarget* target_ = nullptr;
    bool stopped_ = false;
    std::array<Slot, 2> slots_{};
    CaptureWatchdog watchdog_;
    int reopens_ = 0;
};

} // namespace ondrel
