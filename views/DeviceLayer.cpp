/*
 * Keeps a device-resolution picture of a surface alongside a stamp per logical pixel recording
 * which logical value its block was drawn for. Reset sets the size and marks the layer inactive,
 * and the first Prepare, Stamp, Place or Copy then allocates stamps, per-row spans and device
 * pixels through Allocate. A drawing pass calls Prepare to bring the blocks of a box up to their
 * logical pixels, draws into device(), then calls Stamp with the same box. Each row's span bounds
 * the columns where a nonzero stamp may lie, so forgetting and copying can skip the rest of the
 * row.
 */
#include "views/DeviceLayer.h"

#include <algorithm>
#include <cstring>

namespace ondrel {

void DeviceLayer::Reset(int width, int height, int scale) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    scale_ = std::max(scale, 1);
    // Leaving the layer inactive makes the next Allocate refill every stamp with 0 and every span
    // as empty, so nothing drawn at the old size can be shown.
    active_ = false;
}

bool DeviceLayer::Allocate() {
    if (active_) {
        return true;
    }
    const size_t count = static_cast<size_t>(width_) * height_;
    // The limit is checked before allocating: 1000 × 800 at scale 2 needs 3,200,000 device pixels,
    // well under 2^25.
    if (count * scale_ * scale_ > MaxDevicePixels) {
        return false; // the logical pixels' blocks serve
    }
    // Kept capacity serves the same size again without an allocation.
    stamps_.assign(count, 0);
    spans_.assign(static_cast<size_t>(height_), Span{});
    // Old device contents may survive the resize, but with every stamp 0 none of those blocks is
    // shown until Prepare or Place rewrites them.
    device_.resize(count * scale_ * scale_);
    active_ = true;
    return true;
}

bool DeviceLayer::Clip(PixelBox& box) const {
    box.left = std::max(box.left, 0);
    box.top = std::max(box.top, 0);
    box.right = std::min(box.right, width_);
    box.bottom = std::min(box.bottom, height_);
    return box.left < box.right && box.top < box.bottom;
}

void DeviceLayer::ForgetBox(PixelBox box) {
    if (!Clip(box)) {
        return;
    }
    // A row's stamps outside its span are all 0, so a span that grows later finds none there.
    for (int y = box.top; y < box.bottom; ++y) {
        Span& span = spans_[y];
        const int first = std::max(box.left, span.first), end = std::min(box.right, span.end);
        if (first >= end) {
            continue; // no stamp of the row lies in the box
        }
        uint32_t* row = stamps_.data() + static_cast<size_t>(y) * width_;
        std::fill(row + first, row + end, 0u);
        // Covering the whole span empties it and cutting off one end shrinks it; a box strictly
        // inside leaves the span as it was, which stays a valid bound since it only has to contain
        // every set stamp.
        if (first == span.first && end == span.end) {
            span = Span{};
        } else if (first == span.first) {
            span.first = end;
        } else if (end == span.end) {
            span.end = first;
        }
    }
}

bool DeviceLayer::Prepare(const uint32_t* logical, PixelBox box) {
    if (!Clip(box) || !Allocate()) {
        return false;
    }
    const size_t stride = deviceStride();
    for (int y = box.top; y < box.bottom; ++y) {
        const uint32_t* pixels = logical + static_cast<size_t>(y) * width_;
        const uint32_t* stamps = stamps_.data() + static_cast<size_t>(y) * width_;
        const Span span = spans_[y];
        // Logical row y starts at device row y × scale.
        uint32_t* block = device_.data() + static_cast<size_t>(y) * scale_ * stride;
        for (int x = box.left; x < box.right; ++x) {
            // A stamp outside the span is 0, which never equals a pixel, so the span test only
            // skips the stamp read.
            if (x >= span.first && x < span.end && stamps[x] == pixels[x]) {
                continue; // drawn for this pixel already
            }
            for (int k = 0; k < scale_; ++k) {
                uint32_t* at = block + k * stride + static_cast<size_t>(x) * scale_;
                std::fill(at, at + scale_, pixels[x]);
            }
        }
    }
    return true;
}

void DeviceLayer::Stamp(const uint32_t* logical, PixelBox box) {
    if (!Clip(box) || !Allocate()) {
        return;
    }
    for (int y = box.top; y < box.bottom; ++y) {
        const size_t row = static_cast<size_t>(y) * width_;
        std::copy(logical + row + box.left, logical + row + box.right,
                  stamps_.data() + row + box.left);
        Span& span = spans_[y];
        // The span grows to the union of its old columns and the box, or becomes the box when it
        // was empty.
        span = span.first < span.end
                   ? Span{std::min(span.first, box.left), std::max(span.end, box.right)}
                   : Span{box.left, box.right};
    }
}

void DeviceLayer::Place(const uint32_t* picture, size_t pictureStride, int x, int y, PixelBox box) {
    if (!Clip(box) || !Allocate()) {
        return;
    }
    const size_t stride = deviceStride();
    const size_t columns = static_cast<size_t>(box.right - box.left) * scale_;
    // Device rows are walked directly; with box.top 3, y 2 and scale 2, device row 6 reads picture
    // row 2.
    for (int row = box.top * scale_; row < box.bottom * scale_; ++row) {
        const uint32_t* from = picture + static_cast<size_t>(row - y * scale_) * pictureStride +
                               static_cast<size_t>(box.left - x) * scale_;
        std::copy(from, from + columns,
                  device_.data() + row * stride + static_cast<size_t>(box.left) * scale_);
    }
}

void DeviceLayer::Copy(const DeviceLayer& from, int fx, int fy, int w, int h, int tx, int ty) {
    if (w <= 0 || h <= 0 || !Allocate()) {
        return;
    }
    const size_t stride = deviceStride(), fromStride = from.deviceStride();
    for (int i = 0; i < h; ++i) {
        // Source rows with nothing stamped in the range are forgotten in the destination instead
        // of copied, so stale blocks there cannot show.
        const Span fromSpan = from.spans_[fy + i];
        if (fromSpan.first >= fromSpan.end || fromSpan.end <= fx || fromSpan.first >= fx + w) {
            Forget(PixelBox{tx, ty + i, tx + w, ty + i + 1}); // nothing stamped to copy
            continue;
        }
        std::memcpy(stamps_.data() + static_cast<size_t>(ty + i) * width_ + tx,
                    from.stamps_.data() + static_cast<size_t>(fy + i) * from.width_ + fx,
                    static_cast<size_t>(w) * sizeof(uint32_t));
        for (int k = 0; k < scale_; ++k) {
            std::memcpy(device_.data() + (static_cast<size_t>(ty + i) * scale_ + k) * stride +
                            static_cast<size_t>(tx) * scale_,
                        from.device_.data() +
                            (static_cast<size_t>(fy + i) * scale_ + k) * fromStride +
                            static_cast<size_t>(fx) * scale_,
                        static_cast<size_t>(w) * scale_ * sizeof(uint32_t));
        }
        Span& span = spans_[ty + i];
        // All w stamps were overwritten, so the row's span must include the whole destination
        // range.
        span = span.first < span.end ? Span{std::min(span.first, tx), std::max(span.end, tx + w)}
                                     : Span{tx, tx + w};
    }
}

} // namespace ondrel
