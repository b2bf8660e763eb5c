#include "app/WindowPixels.h"

#include <algorithm>

namespace ondrel {

void GlassRow(const uint32_t* from, int width, uint32_t* to) {
    for (int x = 0; x < width; ++x) {
        const uint32_t rgb = from[x] & 0x00FFFFFFu;
        to[x] = rgb == 0 ? GlassPixel : (rgb | 0xFF000000u);
    }
}

namespace {

// A row of pixels as the window shows them: opaque, or black as glass in a translucent window.
void ShownRow(const uint32_t* from, int width, bool glass, uint32_t* to) {
    if (glass) {
        GlassRow(from, width, to);
        return;
    }
    for (int x = 0; x < width; ++x) {
        to[x] = from[x] | 0xFF000000u;
    }
}

// A row of the picture with each pixel widened to `scale` pixels as it is written; black as
// glass in a translucent window. The common scale of 2 has a loop of its own.
void WidenRow(const uint32_t* from, int width, int scale, bool glass, uint32_t* to) {
    const auto shown = [glass](uint32_t pixel) {
        const uint32_t rgb = pixel & 0x00FFFFFFu;
        return glass && rgb == 0 ? GlassPixel : (rgb | 0xFF000000u);
    };
    if (scale == 2) {
        for (int x = 0; x < width; ++x, to += 2) {
            to[0] = to[1] = shown(from[x]);
        }
        return;
    }
    for (int x = 0; x < width; ++x, to += scale) {
        std::fill(to, to + scale, shown(from[x]));
    }
}

// Over the blocks of picture row y that the device layer holds for what the row shows, that
// layer's device pixels: the row's text and anti-aliased drawing, sharp. `to` is the first
// device row of the picture's row y, rows `stride` apart. Runs of such blocks go at once.
void WriteDeviceDetail(const Surface& picture, int y, int width, int scale, bool glass,
                       uint32_t* to, size_t stride) {
    const DeviceLayer& layer = picture.deviceLayer();
    const int end = std::min(layer.stampedEnd(y), width);
    const uint32_t* row = picture.pixels() + static_cast<size_t>(y) * picture.width();
    const uint32_t* stamps = layer.stamps(y);
    const size_t deviceStride = layer.deviceStride();
    const uint32_t* device = layer.device() + static_cast<size_t>(y) * scale * deviceStride;
    int x = std::max(layer.stampedFirst(y), 0);
    while (x < end) {
        if (stamps[x] != row[x]) {
            ++x; // drawn over since: the logical pixel's block
            continue;
        }
        int runEnd = x + 1;
        while (runEnd < end && stamps[runEnd] == row[runEnd]) {
            ++runEnd;
        }
        const size_t offset = static_cast<size_t>(x) * scale;
        const int count = (runEnd - x) * scale;
        for (int k = 0; k < scale; ++k) {
            const uint32_t* from = device + k * deviceStride + offset;
            ShownRow(from, count, glass, to + k * stride + offset);
        }
        x = runEnd;
    }
}

} // namespace

void WriteWindowPixels(const WindowFrame& frame, uint32_t* to, size_t stride) {
    const uint32_t border = frame.borderColour | 0xFF000000u;
    const int s = std::max(frame.scale, 1);
    const int b = frame.border * s;
    const size_t rowWidth = static_cast<size_t>(frame.width) * s;
    const int pictureWidth = frame.pictureWidth * s;
    // Text and anti-aliased drawing at device resolution, when drawn for this scale.
    const bool detail = s > 1 && frame.picture != nullptr &&
                        frame.picture->deviceLayer().active() &&
                        frame.picture->deviceLayer().scale() == s;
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
            if (s == 1) {
                ShownRow(from, frame.pictureWidth, frame.glass, out);
            } else {
                WidenRow(from, frame.pictureWidth, s, frame.glass, out);
            }
        }
        for (int copy = 1; copy < s; ++copy) {
            std::copy(row, row + rowWidth, row + static_cast<size_t>(copy) * stride);
        }
        if (detail && y >= frame.border && y < frame.height - frame.border) {
            WriteDeviceDetail(*frame.picture, y - frame.border, frame.pictureWidth, s, frame.glass,
                              row + b, stride);
        }
    }
}

} // namespace ondrel
