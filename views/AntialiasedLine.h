#pragma once

// A straight anti-aliased line drawn straight into 0xFFRRGGBB pixels, with no painter to set up:
// what the analog meter draws every frame (its two needles).
//
// The line is the band of the pen's width around the segment from (x1, y1) to (x2, y2), pixel
// centres on whole coordinates; round caps add a half disc of the pen's width at each end, flat
// caps end the band at the end points. A pixel is covered by the share of its square that lies
// in the band (across the line and, for flat caps, along it), measured from its centre's
// distance to the segment; the pen's colour is blended onto it by that share times the
// colour's alpha. Everything outside the pixels is clipped; any coordinates are safe.

#include "views/Surface.h"

#include <cstdint>

namespace ondrel {

void DrawAntialiasedLine(uint32_t* pixels, int width, int height, double x1, double y1, double x2,
                         double y2, const SmoothPen& pen);

} // namespace ondrel
