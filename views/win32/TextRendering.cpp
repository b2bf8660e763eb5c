// Text cells with GDI: TextOutW with an opaque background, in the stock GUI font or the font
// the classic font call describes, drawn into a DIB section and copied into the cell.

#include "views/TextRendering.h"

#include "settings/win32/Utf16.h"
#include "views/SurfaceText.h"
#include "views/win32/PlatformFont.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace ondrel {
namespace {

// A memory device context with the font selected; everything is released at the end.
class TextContext {
public:
    explicit TextContext(const Font& font, int scale = 1)
        : dc_(CreateCompatibleDC(nullptr)), font_(font, scale) {
        oldFont_ = SelectObject(dc_, font_.handle());
    }
    ~TextContext() {
        SelectObject(dc_, oldFont_);
        DeleteDC(dc_);
    }
    TextContext(const TextContext&) = delete;
    TextContext& operator=(const TextContext&) = delete;

    HDC dc() const { return dc_; }

private:
    HDC dc_;
    PlatformFont font_;
    HGDIOBJ oldFont_ = nullptr;
};

} // namespace

TextExtent MeasureTextCell(std::string_view text, const Font& font) {
    const std::wstring wide = WideOf(text);
    TextContext context(font);
    SIZE size{};
    GetTextExtentPoint32W(context.dc(), wide.c_str(), static_cast<int>(wide.size()), &size);
    return {size.cx > 0 ? static_cast<int>(size.cx) : 0,
            size.cy > 0 ? static_cast<int>(size.cy) : 0};
}

void RenderTextCell(uint32_t* pixels, int width, int height, std::string_view text,
                    const Font& font, Colour foreground, Colour background, int scale) {
    const std::wstring wide = WideOf(text);
    TextContext context(font, scale);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down, as the surface's rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(context.dc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        return; // the cell keeps its background
    }
    const size_t count = static_cast<size_t>(width) * height;
    std::memcpy(bits, pixels, count * sizeof(uint32_t));
    const HGDIOBJ old = SelectObject(context.dc(), bitmap);
    SetBkMode(context.dc(), OPAQUE);
    SetBkColor(context.dc(), background);
    SetTextColor(context.dc(), foreground);
    TextOutW(context.dc(), 0, 0, wide.c_str(), static_cast<int>(wide.size()));
    GdiFlush();
    // GDI clears the alpha byte of what it draws; the surface's pixels are opaque.
    const uint32_t* drawn = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < count; ++i) {
        pixels[i] = drawn[i] | 0xFF000000u;
    }
    SelectObject(context.dc(), old);
    DeleteObject(bitmap);
}

} // namespace ondrel
