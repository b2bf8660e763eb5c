#pragma once

// The GDI font standing for a Font: the stock GUI font, or one made by CreateFontW from the
// classic call's 14 parameters; for a screen of `scale` device pixels to a logical one, the
// same font at `scale` times its height and width (the stock font at its size at 96 dpi). The
// font made here is released with the object.

#include "settings/win32/Utf16.h"
#include "views/Font.h"

#include <windows.h>

#include <string>

namespace ondrel {

class PlatformFont {
public:
    explicit PlatformFont(const Font& font, int scale = 1) {
        if (font.stock) {
            // The stock font's size follows the system's DPI; the views want its size at 96 dpi
            // (the same picture at every scale), times the display scale.
            handle_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
            const HDC screen = GetDC(nullptr);
            const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
            if (screen != nullptr) {
                ReleaseDC(nullptr, screen);
            }
            LOGFONTW stock{};
            if ((scale > 1 || dpi != 96) && dpi > 0 &&
                GetObjectW(handle_, sizeof stock, &stock) == sizeof stock) {
                stock.lfHeight = MulDiv(stock.lfHeight, 96 * scale, dpi);
                stock.lfWidth = MulDiv(stock.lfWidth, 96 * scale, dpi);
                handle_ = CreateFontIndirectW(&stock);
                owned_ = true;
            }
            return;
        }
        const std::wstring face = WideOf(font.face);
        handle_ = CreateFontW(
            font.height * scale, font.width * scale, font.escapement, font.orientation, font.weight,
            font.italic, font.underline, font.strikeOut, static_cast<DWORD>(font.charSet),
            static_cast<DWORD>(font.outPrecision), static_cast<DWORD>(font.clipPrecision),
            static_cast<DWORD>(font.quality), static_cast<DWORD>(font.pitchAndFamily),
            face.empty() ? nullptr : face.c_str());
        owned_ = true;
    }
    ~PlatformFont() {
        if (owned_ && handle_ != nullptr) {
            DeleteObject(handle_);
        }
    }
    PlatformFont(const PlatformFont&) = delete;
    PlatformFont& operator=(const PlatformFont&) = delete;

    HFONT handle() const { return handle_; }

private:
    HFONT handle_ = nullptr;
    bool owned_ = false;
};

} // namespace ondrel
