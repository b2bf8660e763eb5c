#pragma once

// Where a thick line can draw, as a few boxes rather than one: the boxes of a diagonal line's
// bounding box hold mostly pixels it never touches, and a renderer that restores or prepares
// what a line covers every frame pays for each of them.

#include "views/DeviceLayer.h"

#include <cstddef>
#include <span>

namespace ondrel {

// The bands a line is split into where it is drawn every frame (the analog meter's needles).
inline constexpr size_t LineBandCount = 16;

// Splits the rows from (x1, y1) to (x2, y2), `reach` beyond each end, into up to bands.size()
// bands of equal height, and writes for each band the box of every pixel within `reach` of the
// segment in those rows. Returns how many boxes were written (0 for coordinates that are not
// finite). Together the boxes hold every pixel within `reach` of the segment.
size_t LineBands(double x1, double y1, double x2, double y2, double reach,
                 std::span<PixelBox> bands);

} // namespace ondrel
