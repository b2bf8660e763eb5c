#pragma once

// A PNG writer with no library behind it: 8-bit RGB, the image data in stored (uncompressed)
// deflate blocks. Larger files than a compressing writer makes, and the same pixels.

#include <cstdint>
#include <cstdio>

namespace ondrel {

// Writes `height` rows of `width` pixels (0x??RRGGBB words, rows `stride` words apart) to
// `file`; false when a write fails.
bool WritePng(std::FILE* file, const uint32_t* pixels, int width, int height, int stride);

} // namespace ondrel
