#pragma once

// The options window on user32 and comctl32: the class "OptionsWND", its fifteen controls
// (options/OptionsLayout.h) and its window procedure. Every control writes its field of the
// live Settings the moment it changes; closing the window hides it.

#include "settings/Settings.h"

#include <windows.h>

#include <array>
#include <memory>

namespace ondrel {

inline constexpr wchar_t OptionsWindowClass[] = L"OptionsWND";

class OptionsWindow {
public:
    OptionsWindow(Settings& settings, HINSTANCE instance);
    // Destroys the window; no message reaches this object afterwards.
    ~OptionsWindow();
    OptionsWindow(const OptionsWindow&) = delete;
    OptionsWindow& operator=(const OptionsWindow&) = delete;

    // Shows the window in its normal state, as it was when it was hidden. Nothing when there is
    // no window (its class could not be registered).
    void ShowNormal();
    HWND handle() const { return window_; }

private:
    friend std::unique_ptr<OptionsWindow> CreateOptionsWindow(Settings&, HINSTANCE);
    static LRESULT CALLBACK OptionsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void FollowDpi(UINT dpi, const RECT& suggested);
    void OnGainScrolled();
    void OnButtonClicked();
    HWND Control(size_t index) const { return controls_[index]; }

    Settings& settings_;
    HINSTANCE instance_;
    HWND window_ = nullptr;
    // The controls' font at the window's DPI (the stock GUI font is made for the system's);
    // owned, nullptr while the stock font serves. Made anew when the window's DPI changes.
    HFONT font_ = nullptr;
    std::array<HWND, 15> controls_{}; // as OptionControls lists them
};

// Registers the class and creates the hidden window for `settings`. nullptr when the class was
// registered but the window could not be made (start-up then ends); a window object without a
// window when the class could not be registered (the program then runs without one).
std::unique_ptr<OptionsWindow> CreateOptionsWindow(Settings& settings, HINSTANCE instance);

} // namespace ondrel
