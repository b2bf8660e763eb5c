#pragma once

#include "app/WindowPixels.h"
#include "views/Surface.h"

#include <cstdint>
#include <vector>

namespace ondrel::test {

// True when any pixel of the rectangle [left, right) × [top, bottom) has exactly `colour`.
inline bool AnyPixel(const Surface& s, int left, int top, int right, int bottom, Colour colour) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (s.GetPixel(x, y) == colour) {
                return true;
            }
        }
    }
    return false;
}

// True when every pixel of the rectangle has exactly `colour`.
inline bool AllPixels(const Surface& s, int left, int top, int right, int bottom, Colour colour) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (s.GetPixel(x, y) != colour) {
                return false;
            }
        }
    }
    return true;
}

// A view's top-left width × height as the window shows it at a display scale: (width × scale)
// by (height × scale) pixels, text and anti-aliased drawing from the device layer.
inline std::vector<uint32_t> Shown(const Surface& picture, int width, int height, int scale) {
    WindowFrame frame;
    frame.picture = &picture;
    frame.pictureWidth = frame.width = width;
    frame.pictureHeight = frame.height = height;
    frame.scale = scale;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * scale * height * scale);
    WriteWindowPixels(frame, pixels.data(), static_cast<size_t>(width) * scale);
    return pixels;
}

} // namespace ondrel::test
