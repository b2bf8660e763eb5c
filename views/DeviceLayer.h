#pragma once

// A surface's text and anti-aliased shapes at device resolution.
//
// On a screen of `scale` device pixels to a logical one (a whole number above 1), the window
// shows each logical pixel of a picture as a scale × scale block. Text and anti-aliased shapes
// would then look coarse, so the surface draws them twice: into its logical pixels, exactly as at
// a scale of 1, and into this layer, which holds a block of scale × scale device pixels for every
// logical pixel.
//
// For each logical pixel the layer keeps a stamp: the logical value its block was drawn for (0,
// never a pixel's value, for none). A block is shown in place of the logical pixel only while
// the stamp equals the pixel. Every other drawing operation of the surface forgets the stamps of
// what it overwrites, so a block is never shown over something drawn after it; a renderer that
// writes the surface's pixels itself forgets them the same way (Surface::ForgetDeviceDetail).
//
// Nothing is allocated until the first block is drawn at a size, nor at a scale of 1, nor for
// more than MaxDevicePixels.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondrel {

// A box of pixels, right and bottom exclusive.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class DeviceLayer {
public:
    // The most device pixels a layer holds (128 MB): the BackBuffer of a window filling a 6K
    // screen at a scale of 2, margin included. A larger surface shows its text and anti-aliased
    // drawing as blocks.
    static constexpr size_t MaxDevicePixels = size_t{1} << 25;

    // Forgets every block, for a surface of width × height logical pixels at `scale`.
    void Reset(int width, int height, int scale);

    int scale() const { return scale_; }
    // Whether any block may be shown.
    bool active() const { return active_; }

    // Forgets the blocks of `box` (clipped to the surface), or of one pixel.
    void Forget(PixelBox box) {
        if (active_) {
            ForgetBox(box);
        }
    }
    void Forget(int x, int y) {
        if (active_) {
            stamps_[static_cast<size_t>(y) * width_ + x] = 0;
        }
    }

    // Makes every block of `box` (clipped) show its logical pixel of `logical` (the surface's
    // pixels, width() a row), except where the stamp says the block is already drawn for it:
    // the ground anti-aliased drawing is blended onto. Allocates the layer at its first use.
    // False, and nothing done, when the box lies off the surface or the layer cannot be had
    // (MaxDevicePixels): then nothing is to be drawn into it.
    bool Prepare(const uint32_t* logical, PixelBox box);
    // Stamps the blocks of `box` (clipped) with the logical pixels they are now drawn for.
    void Stamp(const uint32_t* logical, PixelBox box);
    // Copies into the blocks of `box` (clipped) the device pixels of a picture whose top-left
    // corner lies at logical (x, y): `picture`, rows of `pictureStride` words, covering the box.
    void Place(const uint32_t* picture, size_t pictureStride, int x, int y, PixelBox box);
    // Copies the blocks and stamps of `from` (same scale) at (fx, fy), w × h logical pixels, to
    // (tx, ty); the box lies inside both layers.
    void Copy(const DeviceLayer& from, int fx, int fy, int w, int h, int tx, int ty);

    // The device pixels: (width × scale) by (height × scale), 0xFFRRGGBB words, rows of
    // deviceStride() words. Valid once Prepare has allocated them.
    uint32_t* device() { return device_.data(); }
    const uint32_t* device() const { return device_.data(); }
    size_t deviceStride() const { return static_cast<size_t>(width_) * scale_; }

    // For showing: the stamps of logical row y, and the columns [first, end) of that row where
    // a stamp may be set (first >= end when none is).
    const uint32_t* stamps(int y) const { return stamps_.data() + static_cast<size_t>(y) * width_; }
    int stampedFirst(int y) const { return active_ ? spans_[y].first : 0; }
    int stampedEnd(int y) const { return active_ ? spans_[y].end : 0; }

private:
    void ForgetBox(PixelBox box);
    // Allocates the layer for the current size (nothing when it already is); false when the
    // size is beyond MaxDevicePixels.
    bool Allocate();
    // Clips `box` to the surface; false when nothing is left.
    bool Clip(PixelBox& box) const;

    struct Span {
        int first = 0;
        int end = 0;
    };

    int width_ = 0;
    int height_ = 0;
    int scale_ = 1;
    bool active_ = false;
    std::vector<uint32_t> stamps_; // width × height
    std::vector<Span> spans_;      // per row
    std::vector<uint32_t> device_; // (width × scale) × (height × scale)
};

} // namespace ondrel
