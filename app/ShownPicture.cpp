/*
 * Compares a frame's top-left region with the last recorded copy, or records one. Both first clamp
 * the size to the picture, so neither reads outside it.
 */
#include "app/ShownPicture.h"

#include <algorithm>
#include <cstring>

namespace ondrel {

bool ShownPicture::Same(const Surface& picture, int width, int height) const {
    width = std::clamp(width, 0, picture.width());
    height = std::clamp(height, 0, picture.height());
    if (!valid_ || width != width_ || height != height_) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = picture.pixels() + static_cast<size_t>(y) * picture.width();
        // Recorded rows lie packed, width apart, while the picture's rows lie picture.width()
        // apart. For a picture 800 wide shown 600 wide, row 2 starts at pixel 1600 in the picture
        // and at 1200 in the copy.
        if (std::memcmp(row, pixels_.data() + static_cast<size_t>(y) * width, rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

void ShownPicture::Record(const Surface& picture, int width, int height) {
    width = std::clamp(width, 0, picture.width());
    height = std::clamp(height, 0, picture.height());
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Grows only, so a later, smaller view reuses the same buffer.
    if (pixels_.size() < count) {
        pixels_.resize(count);
    }
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixels_.data() + static_cast<size_t>(y) * width,
                    picture.pixels() + static_cast<size_t>(y) * picture.width(),
                    static_cast<size_t>(width) * sizeof(uint32_t));
    }
    width_ = width;
    height_ = height;
    valid_ = true;
}

} // namespace ondrel
