/*
 * Reduces the top-left width × height pixels of a Surface to one 64-bit value. Each row feeds four
 * lanes through a multiply-rotate mix, and the lanes are then folded together with the dimensions.
 */
#include "app/PictureHash.h"

#include <algorithm>
#include <cstring>

namespace ondrel {
namespace {

constexpr uint64_t Prime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;

uint64_t Mix(uint64_t lane, uint64_t word) {
    lane += word * Prime2;
    lane = (lane << 31) | (lane >> 33);
    return lane * Prime1;
}

} // namespace

uint64_t PictureHash(const Surface& picture, int width, int height) {
    // Clamping keeps every read inside the surface, and a negative size hashes no pixels.
    width = std::clamp(width, 0, picture.width());
    height = std::clamp(height, 0, picture.height());
    uint64_t lanes[4] = {Prime1, Prime2, Prime1 ^ Prime2, ~Prime1};
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = picture.pixels() + static_cast<size_t>(y) * picture.width();
        int x = 0;
        for (; x + 8 <= width; x += 8) { // two pixels a lane
            uint64_t words[4];
            // memcpy reads the 8 pixels as four 64-bit words without relying on the alignment of
            // the pixel buffer.
            std::memcpy(words, row + x, sizeof words);
            for (int lane = 0; lane < 4; ++lane) {
                lanes[lane] = Mix(lanes[lane], words[lane]);
            }
        }
        for (; x < width; ++x) {
            // Leftover pixels go one at a time to lane x & 3: with width 10, pixels 8 and 9 feed
            // lanes 0 and 1.
            lanes[x & 3] = Mix(lanes[x & 3], row[x]);
        }
    }
    // The size seeds the final fold, so identical pixels at different sizes hash differently.
    uint64_t hash =
        (static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32) | static_cast<uint32_t>(height);
    for (uint64_t lane : lanes) {
        hash = Mix(hash ^ lane, lane);
    }
    return hash ^ (hash >> 29);
}

} // namespace ondrel
