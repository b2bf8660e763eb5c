#pragma once

// Keeping back buffers of pure silence while the program is at rest.
//
// Once the views have settled in silence (levels, peaks and the trace's history at rest and the
// screen showing the picture), a further buffer of silence draws the very same picture and
// changes nothing: handing it back only wakes the program to find that out, 43 times a second
// all day. While the program holds the device (Grant), the device checks each filled buffer
// and drops it if every byte is zero, as it drops sound while no buffer is queued; the first
// buffer with anything in it is handed back as always and ends the hold by itself.
//
// The hold is tied to the buffers handed back: the program grants it for the count of buffers
// it has been given so far, and the device honours it only while it has handed back exactly as
// many. So a grant made while a buffer with sound was already on its way to the program does
// nothing, and no buffer the program has not seen decides anything. The device side
// (Keeps, Delivered) may run on a capture thread; the program's side (Dispatched, Grant,
// Release) on the GUI thread. Nothing locks or allocates.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ondrel {

class SilenceHold {
public:
    // Program side: a buffer was handed to the program.
    void Dispatched() { ++dispatched_; }
    // Program side: every buffer handed back so far was seen, and silence from now on would
    // change nothing.
    void Grant() { grantedAt_.store(static_cast<int64_t>(dispatched_), std::memory_order_release); }
    // Program side: frames are wanted again, silent or not (a setting, the size, the view
    // changed).
    void Release() { grantedAt_.store(NotGranted, std::memory_order_release); }
    // Program side: Grant or Release, as a device's HoldSilence is asked.
    void Set(bool hold) { hold ? Grant() : Release(); }

    // Device side: whether the filled buffer `data` of `bytes` is kept back, not handed on.
    bool Keeps(const unsigned char* data, size_t bytes) const {
        if (grantedAt_.load(std::memory_order_acquire) != static_cast<int64_t>(delivered_)) {
            return false;
        }
        for (size_t i = 0; i < bytes; ++i) {
            if (data[i] != 0) {
                return false;
            }
        }
        return true;
    }
    // Device side: a buffer was handed back.
    void Delivered() { ++delivered_; }

    // Both sides: a new recording, with nothing handed back yet and no hold. Only while no
    // device thread runs (a device that drops the buffers it filled but did not hand back, when
    // it stops, would otherwise never be held again).
    void Restart() {
        grantedAt_.store(NotGranted, std::memory_order_release);
        dispatched_ = 0;
        delivered_ = 0;
    }

private:
    static constexpr int64_t NotGranted = -1;
    std::atomic<int64_t> grantedAt_{NotGranted};
    uint64_t dispatched_ = 0; // program side only
    uint64_t delivered_ = 0;  // device side only
};

} // namespace ondrel
