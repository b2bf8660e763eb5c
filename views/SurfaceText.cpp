/*
 * Keeps each rendered text cell, keyed by text, font, colours and scale, in a vector that is
 * searched linearly. Draw gets a cell through CellFor and copies its clipped logical pixels into
 * the surface. It then either places the cell's device pixels in the device layer or marks the
 * layer stale under the box. Each lookup advances a use clock, and Evict runs after each insertion
 * to drop the cells used least recently.
 */
#include "views/SurfaceText.h"

#include "views/Surface.h"
#include "views/TextRendering.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace ondrel {

const TextCellCache::Cell& TextCellCache::CellFor(std::string_view text, const Font& font,
                                                  Colour foreground, Colour background, int scale) {
    // The clock advances on every lookup, hits included, so a larger lastUse always means a more
    // recent use.
    ++clock_;
    for (Cell& cell : cells_) {
        if (cell.text == text && cell.font == font && cell.foreground == foreground &&
            cell.background == background && cell.scale == scale) {
            cell.lastUse = clock_;
            return cell;
        }
    }
    const TextExtent extent = MeasureTextCell(text, font);
    Cell cell;
    cell.text = std::string(text);
    cell.font = font;
    cell.foreground = foreground;
    cell.background = background;
    cell.width = extent.width;
    cell.height = extent.height;
    cell.scale = scale;
    cell.pixels.assign(static_cast<size_t>(cell.width) * cell.height, PixelOf(background));
    cell.lastUse = clock_;
    if (cell.width > 0 && cell.height > 0) {
        RenderTextCell(cell.pixels.data(), cell.width, cell.height, text, font, foreground,
                       background, 1);
        // A cell too large for a device layer is not drawn at the scale.
        if (scale > 1 && cell.pixels.size() * scale * scale <= DeviceLayer::MaxDevicePixels) {
            cell.device.assign(cell.pixels.size() * scale * scale, PixelOf(background));
            RenderTextCell(cell.device.data(), cell.width * scale, cell.height * scale, text, font,
                           foreground, background, scale);
        }
    }
    // Both buffers are counted, so device pixels weigh in the MaxBytes bound.
    bytes_ += (cell.pixels.size() + cell.device.size()) * sizeof(uint32_t);
    cells_.push_back(std::move(cell));
    Evict();
    // Evict never removes the last cell, so back() is the new one; the reference lasts only until
    // the next insertion or erase.
    return cells_.back();
}

void TextCellCache::Evict() {
    while (cells_.size() > MaxCells || (cells_.size() > 1 && bytes_ > MaxBytes)) {
        // The newest cell is last and used most recently, so it is never the one chosen.
        auto oldest =
            std::min_element(cells_.begin(), cells_.end() - 1,
                             [](const Cell& a, const Cell& b) { return a.lastUse < b.lastUse; });
        bytes_ -= (oldest->pixels.size() + oldest->device.size()) * sizeof(uint32_t);
        cells_.erase(oldest);
    }
}

void TextCellCache::Draw(Surface& surface, int x, int y, std::string_view text, const Font& font,
                         Colour foreground, Colour background) {
    if (text.empty()) {
        return;
    }
    const Cell& cell = CellFor(text, font, foreground, background, surface.scale());
    // Clipping example: x = -5, cell width 40, surface width 20 gives left 0 and right 20, copying
    // cell columns 5 to 24; the long long sums cannot overflow.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = static_cast<int>(
        std::min<long long>(static_cast<long long>(x) + cell.width, surface.width()));
    const int bottom = static_cast<int>(
        std::min<long long>(static_cast<long long>(y) + cell.height, surface.height()));
    if (right <= left) {
        return;
    }
    for (int row = top; row < bottom; ++row) {
        const uint32_t* from = cell.pixels.data() + static_cast<size_t>(row - y) * cell.width;
        uint32_t* to = surface.pixels() + static_cast<size_t>(row) * surface.width();
        std::copy(from + (left - x), from + (right - x), to + left);
    }
    // With no rows to draw, the device layer is left alone.
    if (bottom <= top) {
        return;
    }
    const PixelBox box{left, top, right, bottom};
    if (!cell.device.empty()) {
        // Device rows are width × scale words long; Stamp then records which logical pixels the
        // placed detail was drawn for.
        surface.deviceLayer().Place(cell.device.data(),
                                    static_cast<size_t>(cell.width) * cell.scale, x, y, box);
        surface.deviceLayer().Stamp(surface.pixels(), box);
    } else {
        // Without device pixels (scale 1, or a cell too large), the layer's detail under the
        // copied box no longer matches.
        surface.ForgetDeviceDetail(box);
    }
}

TextExtent TextCellCache::Measure(std::string_view text, const Font& font) {
    if (text.empty()) {
        return {};
    }
    // The extent does not depend on colours or scale, so one black-on-black cell at scale 1 serves
    // every Measure of this text and font.
    const Cell& cell = CellFor(text, font, Black, Black, 1);
    return {cell.width, cell.height};
}

} // namespace ondrel
