#include "app/WindowPixels.h"

#include <algorithm>

namespace ondrel {

void GlassRow(const uint32_t* from, int width, uint32_t* to) {
    for (int x = 0; x < width; ++x) {
        const uint32_t rgb = from[x] & 0x00FFFFFFu;
        to[x] = rgb == 0 ? GlassPixel : (rgb | 0xFF000000u);
    }
}

void WriteWindowPixels(const WindowFrame& frame, uint32_t* to, size_t stride) {
    const uint32_t border = frame.borderColour | 0xFF000000u;
    const int s = std::max(frame.scale, 1);
    const int b = frame.border * s;
    const size_t rowWidth = static_cast<size_t>(frame.width) * s;
    const int pictureWidth = frame.pictureWidth * s;
    for (int y = 0; y < frame.height; ++y) {
        uint32_t* row = to + static_cast<size_t>(y) * s * stride;
        if (y < frame.border || y >= frame.height - frame.border) {
            std::fill(row, row + rowWidth, border);
        } else {
            std::fill(row, row + b, border);
            std::fill(row + b + pictureWidth, row + rowWidth, border);
            const uint32_t* from = frame.picture->pixels() +
                                   static_cast<size_t>(y - frame.border) * frame.picture->width();
            uint32_t* out = row + b;
            if (frame.glass) {
                GlassRow(from, frame.pictureWidth, out);
            } else {
                for (int x = 0; x < frame.pictureWidth; ++x) {
                    out[x] = from[x] | 0xFF000000u;
                }
            }
            // Each pixel widened to its block, from the right so that none is overwritten
            // before it is read.
            if (s > 1) {
                for (int x = frame.pictureWidth - 1; x >= 0; --x) {
                    std::fill(out + x * s, out + (x + 1) * s, out[x]);
                }
            }
        }
        for (int copy = 1; copy < s; ++copy) {
            std::copy(row, row + rowWidth, row + static_cast<size_t>(copy) * stride);
        }
    }
}

} // namespace ondrel
