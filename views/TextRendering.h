#pragma once

// The platform's half of the surface's text: measuring a text cell and drawing text onto one.
// Qt on Linux (views/qt), GDI on Windows (views/win32); the cache around them is shared.

#include "views/Colour.h"
#include "views/Font.h"

#include <cstdint>
#include <string_view>

namespace ondrel {

struct TextExtent;

// The cell `text` (UTF-8) fills in `font`: its advance and the font's line height.
TextExtent MeasureTextCell(std::string_view text, const Font& font);

// Draws `text` onto a cell of `width` × `height` pixels (0xFFRRGGBB words, rows of `width`),
// already filled with `background`; the text's cell starts at the top-left corner. With a
// `scale` above 1 the cell is that many times MeasureTextCell's extent and the text is drawn at
// that scale: the font at scale times its size, for a screen of that many device pixels to a
// logical one.
void RenderTextCell(uint32_t* pixels, int width, int height, std::string_view text,
                    const Font& font, Colour foreground, Colour background, int scale);

} // namespace ondrel
