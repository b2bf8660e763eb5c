/*
 * Replaces the global operator new and delete for the test program, counting each allocation and
 * keeping the heap's live and peak byte totals in atomics. Block sizes come from the C library's
 * usable size, so new and delete add and subtract the same amount even when a block is larger than
 * requested. The accessors read the counters, and ResetPeakHeapBytes restarts the peak from the
 * live total.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// The usable size of a heap block, as the C library reports it.
size_t BlockSize(void* p) {
#ifdef _WIN32
    return _msize(p);
#else
    return malloc_usable_size(p);
#endif
}

std::atomic<size_t> g_allocations{0};
std::atomic<size_t> g_liveBytes{0};
std::atomic<size_t> g_peakBytes{0};

void Release(void* p) noexcept {
    if (p != nullptr) {
        g_liveBytes -= BlockSize(p);
        std::free(p);
    }
}
} // namespace

size_t ondrel::test::AllocationCount() {
    return g_allocations.load();
}

size_t ondrel::test::LiveHeapBytes() {
    return g_liveBytes.load();
}

size_t ondrel::test::PeakHeapBytes() {
    return g_peakBytes.load();
}

void ondrel::test::ResetPeakHeapBytes() {
    g_peakBytes = g_liveBytes.load();
}

void* operator new(std::size_t size) {
    ++g_allocations;
    // A zero-byte request asks malloc for one byte, so a distinct non-null pointer comes back.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        const size_t live = g_liveBytes += BlockSize(p);
        size_t peak = g_peakBytes.load();
        // Raises the peak only while this thread's live total exceeds it; a failed exchange
        // reloads the peak and tries again.
        while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live)) {
        }
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
