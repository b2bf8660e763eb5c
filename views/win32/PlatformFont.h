#pragma once

// The GDI font standing for a Font: the stock GUI font, or one made by CreateFontW from the
// classic call's 14 parameters. The font made here is released with the object.

#include "settings/win32/Utf16.h"
#include "views/Font.h"

#include <windows.h>

#include <string>

namespace ondrel {

class PlatformFont {
public:
    explicit PlatformFont(const Font& font) {
        if (font.stock) {
            handle_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
            return;
        }
        const std::wstring face = WideOf(font.face);
        handle_ = CreateFontW(
            font.height, font.width, font.escapement, font.orientation, font.weight, font.italic,
            font.underline, font.strikeOut, static_cast<DWORD>(font.charSet),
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
