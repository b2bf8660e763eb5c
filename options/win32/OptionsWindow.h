#pragma once

// The options window on user32 and comctl32: the class "OptionsWND", its fifteen controls and
// its window procedure. Every control writes its field of the live Settings the moment it
// changes; closing the window hides it.

#include "settings/Settings.h"

#include <windows.h>

namespace ondrel {

inline constexpr wchar_t OptionsWindowClass[] = L"OptionsWND";

// Registers the class and creates the hidden window for `settings`: 0 when the window exists
// (or when the class could not be registered: then there is no options window), -1 when the
// class was registered but the window could not be made.
int CreateOptionsWindow(Settings& settings, HINSTANCE instance);

// The options window, or nullptr when there is none.
HWND OptionsWindowHandle();

} // namespace ondrel
