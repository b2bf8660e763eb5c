// The options window moved to a monitor of another DPI, under Wine with a display (run by
// tests/win32/wine-desktop-test.sh): the window made at 96 dpi is sent WM_DPICHANGED for 192
// dpi, as Windows sends it, and must take the suggested rectangle, place and size every control
// at twice its layout rectangle, and give them a font twice as tall; sent 96 again, it is back
// as it was made. (Another process cannot send the message: Wine does not carry its rectangle
// across processes, so the window is made here.)

#include "options/OptionsLayout.h"
#include "options/win32/OptionsWindow.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

namespace ondrel {
namespace {

struct Look {
    RECT window{};
    RECT controls[OptionControls.size()] = {};
    LONG fontHeight = 0;
};

// The window's outer rectangle, each control's rectangle in the window's client coordinates,
// and the height of the first label's font.
Look LookOf(HWND window) {
    Look look;
    GetWindowRect(window, &look.window);
    HWND child = GetWindow(window, GW_CHILD);
    for (size_t i = 0; i < OptionControls.size() && child != nullptr; ++i) {
        GetWindowRect(child, &look.controls[i]);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&look.controls[i]), 2);
        if (i == 0) {
            const auto font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
            LOGFONTW logical{};
            if (font != nullptr && GetObjectW(font, sizeof logical, &logical) != 0) {
                look.fontHeight = std::labs(logical.lfHeight);
            }
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    return look;
}

void SendDpiChanged(HWND window, int dpi, RECT suggested) {
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

TEST(OptionsWindowDpi, ControlsAndFontFollowANewDpiAndComeBack) {
    Settings settings;
    const auto options = CreateOptionsWindow(settings, GetModuleHandleW(nullptr));
    ASSERT_NE(options, nullptr);
    ASSERT_NE(options->handle(), nullptr);
    const Look before = LookOf(options->handle());
    ASSERT_GT(before.fontHeight, 0);

    const RECT suggested{100, 80, 100 + 2 * (before.window.right - before.window.left),
                         80 + 2 * (before.window.bottom - before.window.top)};
    SendDpiChanged(options->handle(), 192, suggested);
    const Look after = LookOf(options->handle());
    EXPECT_EQ(after.window.left, suggested.left);
    EXPECT_EQ(after.window.right - after.window.left, suggested.right - suggested.left);
    EXPECT_EQ(after.window.bottom - after.window.top, suggested.bottom - suggested.top);
    for (size_t i = 0; i < OptionControls.size(); ++i) {
        const OptionControl& c = OptionControls[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(after.controls[i].left, 2 * c.x);
        EXPECT_EQ(after.controls[i].top, 2 * c.y);
        EXPECT_EQ(after.controls[i].right - after.controls[i].left, 2 * c.width);
        if (c.kind != ControlKind::StyleList) { // a closed list keeps its own height
            EXPECT_EQ(after.controls[i].bottom - after.controls[i].top, 2 * c.height);
        }
    }
    EXPECT_GE(after.fontHeight, 2 * before.fontHeight - 1);
    EXPECT_LE(after.fontHeight, 2 * before.fontHeight + 1);

    SendDpiChanged(options->handle(), 96, before.window);
    const Look back = LookOf(options->handle());
    EXPECT_EQ(back.fontHeight, before.fontHeight);
    for (size_t i = 0; i < OptionControls.size(); ++i) {
        EXPECT_EQ(back.controls[i].left, before.controls[i].left) << i;
        EXPECT_EQ(back.controls[i].right, before.controls[i].right) << i;
    }
}

} // namespace
} // namespace ondrel
