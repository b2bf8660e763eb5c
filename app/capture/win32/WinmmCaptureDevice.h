#pragma once

// The capture device on Windows: wave-input device 0 through winmm, notifying the main window
// (CALLBACK_WINDOW). Each filled buffer arrives as MM_WIM_DATA on the GUI thread; the window
// procedure hands it to OnData, which gives it to the program.

#include "app/capture/CaptureDevice.h"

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

private:
    struct Slot {
        CaptureHeader* header = nullptr;
        WAVEHDR wave{};
    };
    Slot* SlotOf(CaptureHeader& header);
    void CloseWhenUnprepared();

    HWND window_ = nullptr;
    HWAVEIN device_ = nullptr;
    CaptureTarget* target_ = nullptr;
    bool stopped_ = false;
    std::array<Slot, 2> slots_{};
};

} // namespace ondrel
