#pragma once

// The alpha a picture has on a desktop that composes it over glass, as the platform's own
// drawing would leave it: GDI writes 0 into the alpha byte of every pixel it draws, so every
// pixel of a view drawn with GDI is glass-backed (black shows as clear glass; a colour is laid
// over the glass); GDI+ drawing with opaque colours writes 255, so the analog meter's discs,
// scales, captions and needles (drawn with GDI+ on its black GDI background) are opaque. The
// result is pre-multiplied ARGB, as the compositor reads it.
//
// Decided per pixel without knowing who drew it: with OpaquePixels::None every pixel gets alpha
// 0; with OpaquePixels::AllButBlack (the analog meter, whose only GDI drawing is its black
// background) every pixel that is not black gets alpha 255 and black gets 0. The anti-aliased
// edges of the GDI+ drawing, partly covered by GDI+ and so partly transparent there, come out
// opaque: a difference of one pixel's width along the edges.

#include "app/WindowSystem.h"

#include <cstddef>
#include <cstdint>

namespace ondrel {

// Writes `width` × `height` pixels of `from` (rows `fromStride` pixels apart, 0xAARRGGBB words)
// with their alpha set as above to `to` (rows `width` pixels apart).
void MakeGlassPicture(const uint32_t* from, size_t fromStride, int width, int height,
                      OpaquePixels opaque, uint32_t* to);

} // namespace ondrel
