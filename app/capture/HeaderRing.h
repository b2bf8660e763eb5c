#pragma once

// The buffers handed between the GUI thread and a capture thread: a single-producer,
// single-consumer ring of buffer headers on atomics, so neither side locks or allocates. The
// producer pushes, the consumer pops; Clear empties it when neither runs (after a stop).

#include "app/capture/CaptureDevice.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace ondrel {

class HeaderRing {
public:
    static constexpr size_t Size = 8;

    // False, and nothing done, when the ring is full.
    bool Push(CaptureHeader* header) {
        const size_t t = tail_.load(std::memory_order_relaxed);
        if (t - head_.load(std::memory_order_acquire) == Size) {
            return false;
        }
        slots_[t % Size] = header;
        tail_.store(t + 1, std::memory_order_release);
        return true;
    }
    // The oldest header, or nullptr when the ring is empty.
    CaptureHeader* Pop() {
        const size_t h = head_.load(std::memory_order_relaxed);
        if (h == tail_.load(std::memory_order_acquire)) {
            return nullptr;
        }
        CaptureHeader* header = slots_[h % Size];
        head_.store(h + 1, std::memory_order_release);
        return header;
    }
    bool Empty() const { return head_.load() == tail_.load(); }
    void Clear() { head_.store(tail_.load()); }

private:
    std::array<CaptureHeader*, Size> slots_{};
    std::atomic<size_t> head_{0}; // next to take, written by the consumer
    std::atomic<size_t> tail_{0}; // next free slot, written by the producer
};

} // namespace ondrel
