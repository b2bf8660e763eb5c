#pragma once

#include <cstddef>

namespace ondrel::test {

// The number of calls of the global operator new so far in this test program.
size_t AllocationCount();

// Bytes held by the global operator new right now, and the most held since the last
// ResetPeakHeapBytes (both as the allocator rounds them).
size_t LiveHeapBytes();
size_t PeakHeapBytes();
void ResetPeakHeapBytes();

} // namespace ondrel::test
