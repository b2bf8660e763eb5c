#include "app/capture/win32/WinmmCaptureDevice.h"

#include "app/capture/CaptureBuffers.h"

#include <cstring>

namespace ondrel {

WinmmCaptureDevice::~WinmmCaptureDevice() {
    CloseNow();
}

// Ends recording at once: the reset hands back every queued buffer (in messages naming this
// device, which OnData then ignores), and the device is closed.
void WinmmCaptureDevice::CloseNow() {
    if (device_ == nullptr) {
        return;
    }
    waveInReset(device_);
    for (Slot& slot : slots_) {
        if (slot.header != nullptr && (slot.wave.dwFlags & WHDR_PREPARED) != 0) {
            waveInUnprepareHeader(device_, &slot.wave, sizeof(WAVEHDR));
        }
    }
    CloseDevice();
}

// A device that still holds a buffer refuses to close (WAVERR_STILLPLAYING): it is reset, which
// returns every buffer, and closed again. One that still refuses is forgotten rather than kept:
// after the reset it writes no buffer any more, and a handle kept would only be closed later.
bool WinmmCaptureDevice::CloseDevice() {
    MMRESULT result = waveInClose(device_);
    if (result == WAVERR_STILLPLAYING) {
        waveInReset(device_);
        result = waveInClose(device_);
    }
    device_ = nullptr;
    return result == MMSYSERR_NOERROR;
}

MMRESULT WinmmCaptureDevice::OpenDevice() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = CaptureChannels;
    format.nSamplesPerSec = CaptureSampleRate;
    format.nBlockAlign = CaptureChannels * CaptureBitsPerSample / 8;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.wBitsPerSample = CaptureBitsPerSample;
    format.cbSize = 0;
    const MMRESULT result =
        waveInOpen(&device_, 0, &format, reinterpret_cast<DWORD_PTR>(window_), 0, CALLBACK_WINDOW);
    if (result != MMSYSERR_NOERROR) {
        device_ = nullptr;
    }
    return result;
}

int WinmmCaptureDevice::Open(CaptureTarget& target) {
    target_ = &target;
    stopped_ = false; // a device stopped for a switch of source may be opened again
    hold_.Restart();
    return static_cast<int>(OpenDevice());
}

WinmmCaptureDevice::Slot* WinmmCaptureDevice::SlotOf(CaptureHeader& header) {
    for (Slot& slot : slots_) {
        if (slot.header == &header) {
            return &slot;
        }
    }
    for (Slot& slot : slots_) {
        if (slot.header == nullptr) {
            slot.header = &header;
            return &slot;
        }
    }
    return nullptr;
}

// The platform's header carries the program's buffer; preparing one that is still prepared
// is accepted, as a requeue does.
void WinmmCaptureDevice::Prepare(CaptureHeader& header) {
    Slot* slot = SlotOf(header);
    if (slot == nullptr || device_ == nullptr) {
        return;
    }
    slot->wave.lpData = reinterpret_cast<LPSTR>(header.data);
    slot->wave.dwBufferLength = header.bufferLength;
    if ((slot->wave.dwFlags & WHDR_PREPARED) == 0) {
        slot->wave.dwFlags = header.flags;
    }
    waveInPrepareHeader(device_, &slot->wave, sizeof(WAVEHDR));
    header.prepared = true;
}

void WinmmCaptureDevice::AddBuffer(CaptureHeader& header) {
    Slot* slot = SlotOf(header);
    if (slot == nullptr || device_ == nullptr || stopped_) {
        return;
    }
    waveInAddBuffer(device_, &slot->wave, sizeof(WAVEHDR));
}

void WinmmCaptureDevice::Start() {
    if (device_ != nullptr) {
        waveInStart(device_);
        watchdog_.Start(CaptureWatchdog::Clock::now());
        SetTimer(window_, WatchdogTimer, 100, nullptr);
    }
}

void WinmmCaptureDevice::Unprepare(CaptureHeader& header) {
    Slot* slot = SlotOf(header);
    if (slot == nullptr) {
        return;
    }
    if (device_ != nullptr) {
        waveInUnprepareHeader(device_, &slot->wave, sizeof(WAVEHDR));
    }
    header.prepared = false;
    slot->header = nullptr;
    slot->wave = WAVEHDR{};
    CloseWhenUnprepared();
}

void WinmmCaptureDevice::Stop() {
    stopped_ = true;
    watchdog_.Stop();
    KillTimer(window_, WatchdogTimer);
    if (device_ != nullptr) {
        waveInStop(device_);
        waveInReset(device_); // every queued buffer comes back; none is written again
    }
}

void WinmmCaptureDevice::CloseWhenUnprepared() {
    if (!stopped_ || device_ == nullptr) {
        return;
    }
    for (const Slot& slot : slots_) {
        if (slot.header != nullptr) {
            return;
        }
    }
    CloseDevice();
}

void WinmmCaptureDevice::OnData(HWAVEIN device, WAVEHDR* wave) {
    // Buffers handed back by the reset at shutdown carry no frame.
    if (stopped_ || device != device_ || target_ == nullptr) {
        return;
    }
    for (Slot& slot : slots_) {
        if (&slot.wave != wave || slot.header == nullptr) {
            continue;
        }
        // A message from before a reopen, for a header queued again since: not filled.
        if ((wave->dwFlags & WHDR_DONE) == 0 || (wave->dwFlags & WHDR_INQUEUE) != 0) {
            return;
        }
        watchdog_.BufferArrived(CaptureWatchdog::Clock::now());
        if (hold_.Keeps(slot.header->data, wave->dwBytesRecorded)) {
            waveInAddBuffer(device_, wave, sizeof(WAVEHDR)); // silence at rest: straight back
            return;
        }
        slot.header->bytesRecorded = wave->dwBytesRecorded;
        slot.header->flags = wave->dwFlags;
        hold_.Delivered();
        hold_.Dispatched();
        target_->OnCaptureBuffer(*this, *slot.header);
        return;
    }
}

void WinmmCaptureDevice::OnTimer() {
    if (!stopped_ && watchdog_.ReopenDue(CaptureWatchdog::Clock::now())) {
        Reopen();
    }
}

// The device stopped delivering: close it, open device 0 again in the same format, and give it
// the same buffers, cleared as every queued buffer is. No message: a device that cannot be
// opened is tried again at the next turn.
void WinmmCaptureDevice::Reopen() {
    CloseNow();
    if (OpenDevice() != MMSYSERR_NOERROR) {
        return;
    }
    ++reopens_;
    for (Slot& slot : slots_) {
        if (slot.header == nullptr) {
            continue;
        }
        std::memset(slot.header->data, 0, CaptureZeroedBytes);
        slot.header->flags = 0;
        slot.wave = WAVEHDR{};
        Prepare(*slot.header);
        waveInAddBuffer(device_, &slot.wave, sizeof(WAVEHDR));
    }
    waveInStart(device_);
}

} // namespace ondrel
