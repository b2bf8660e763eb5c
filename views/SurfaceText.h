#pragma once

#include "views/Colour.h"
#include "views/Font.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel {

class Surface;

// The width and height of a text cell.
struct TextExtent {
    int width = 0;
    int height = 0;
};

// A surface's rendered text cells. A cell (as wide as the text's advance, as high as the font's
// line height, filled with the background colour and the text drawn on it) depends only on its
// text, font and colours, so each one is rendered once and kept; drawing a kept cell copies its
// pixels and allocates nothing, so steady frames cost no text rendering.
//
// On a surface whose display scale is above 1, a cell is also rendered at that scale (the font
// at scale times its size), and drawing it places those device pixels in the surface's device
// layer.
//
// The cache is bounded: at most MaxCells cells and, beyond the cell just drawn, MaxBytes of
// pixels; the cell used least recently goes first. A view that is resized through many sizes
// (each with its own font height) therefore keeps only the cells of its recent sizes.
class TextCellCache {
public:
    static constexpr size_t MaxCells = 32;
    static constexpr size_t MaxBytes = size_t{8} << 20;

    // Draws `text` (UTF-8) into `surface` with its cell's top-left corner at (x, y), clipped at
    // the surface's edges.
    void Draw(Surface& surface, int x, int y, std::string_view text, const Font& font,
              Colour foreground, Colour background);

    // The extent of the cell Draw would fill.
    TextExtent Measure(std::string_view text, const Font& font);

    size_t cellCount() const { return cells_.size(); }
    size_t bytes() const { return bytes_; }

private:
    struct Cell {
        std::string text;
        Font font;
        Colour foreground = Black;
        Colour background = Black;
        int width = 0;
        int height = 0;
        int scale = 1;
        std::vector<uint32_t> pixels;
        std::vector<uint32_t> device; // (width × scale) × (height × scale), above scale 1
        uint64_t lastUse = 0;
    };

    const Cell& CellFor(std::string_view text, const Font& font, Colour foreground,
                        Colour background, int scale);
    // Drops least recently used cells, never the last one, until the bounds hold.
    void Evict();

    std::vector<Cell> cells_;
    size_t bytes_ = 0;
    uint64_t clock_ = 0;
};

} // namespace ondrel
