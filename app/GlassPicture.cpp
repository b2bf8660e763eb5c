/*
 * Copies a picture into a tightly packed buffer, rewriting every pixel's alpha byte so that the
 * compositor sees either glass or an opaque colour, chosen per pixel by OpaquePixels.
 */
#include "app/GlassPicture.h"

namespace ondrel {

void MakeGlassPicture(const uint32_t* from, size_t fromStride, int width, int height,
                      OpaquePixels opaque, uint32_t* to) {
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = from + static_cast<size_t>(y) * fromStride;
        // Output rows lie exactly `width` pixels apart, whatever the source stride.
        uint32_t* out = to + static_cast<size_t>(y) * static_cast<size_t>(width);
        if (opaque == OpaquePixels::None) {
            for (int x = 0; x < width; ++x) {
                out[x] = row[x] & 0x00FFFFFFu;
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const uint32_t colour = row[x] & 0x00FFFFFFu;
                // The colour bits are compared without the source alpha: 0x00102030 becomes
                // 0xFF102030, while black stays 0 so glass shows through it.
                out[x] = colour != 0 ? colour | 0xFF000000u : 0u;
            }
        }
    }
}

} // namespace ondrel
