/*
 * Finds the DPI a window, a monitor or the whole screen is shown at, turns a DPI into a whole
 * drawing scale, and measures a window frame at a given DPI. The newer user32 and shcore entry
 * points are looked up by name once, into function-local statics. Each query falls back to the
 * screen's DPI, and then to BaseDpi, when an entry point or its answer is missing.
 */
#include "options/win32/WindowDpi.h"

#include <algorithm>

namespace ondrel {
namespace {

template <typename Function> Function UserFunction(const char* name) {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 != nullptr
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
               : nullptr;
}

} // namespace

UINT DpiOfWindow(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = UserFunction<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow != nullptr && window != nullptr) {
        // GetDpiForWindow gives 0 for a handle that is not a valid window, so 0 also falls through
        // to the screen's DPI.
        if (const UINT dpi = getDpiForWindow(window); dpi != 0) {
            return dpi;
        }
    }
    return SystemDpi();
}

UINT DpiOfMonitor(HMONITOR monitor) {
    // HRESULT GetDpiForMonitor(HMONITOR, MDT_EFFECTIVE_DPI = 0, UINT* x, UINT* y), in shcore.
    using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto getDpiForMonitor = [] {
        // The module is never freed, so the pointer kept in the static stays usable for the life
        // of the process.
        const HMODULE shcore = LoadLibraryW(L"shcore.dll");
        return shcore != nullptr
                   ? reinterpret_cast<GetDpiForMonitorFunction>(
                         reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                   : nullptr;
    }();
    UINT x = 0, y = 0;
    if (getDpiForMonitor != nullptr && monitor != nullptr &&
        SUCCEEDED(getDpiForMonitor(monitor, 0, &x, &y)) && y != 0) {
        return y;
    }
    return SystemDpi();
}

UINT SystemDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? static_cast<UINT>(dpi) : BaseDpi;
}

int WholeScaleOfDpi(UINT dpi) {
    // Rounds to the nearest whole multiple of 96. For 144 dpi, (144 + 48) / 96 = 2; for 120, 168 /
    // 96 = 1. Below 48 dpi the quotient is 0, so the floor of 1 applies.
    return std::clamp(static_cast<int>((dpi + BaseDpi / 2) / BaseDpi), 1, 8);
}

RECT FrameInsetsAtDpi(DWORD style, UINT dpi) {
    using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = UserFunction<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
    RECT r{0, 0, 0, 0};
    // A zero client rectangle grows outward by the frame, so left and top come back negative. The
    // fallback takes neither the DPI nor an extended style.
    if (adjustForDpi == nullptr || !adjustForDpi(&r, style, FALSE, 0, dpi)) {
        r = RECT{0, 0, 0, 0};
        AdjustWindowRect(&r, style, FALSE);
    }
    // Flips the signs so that each side is a positive thickness, for instance {-8, -31, 8, 8}
    // becomes {8, 31, 8, 8}.
    return RECT{-r.left, -r.top, r.right, r.bottom};
}

} // namespace ondrel
