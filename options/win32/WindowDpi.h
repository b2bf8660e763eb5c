#pragma once

// The dots per inch a window is shown at, and the whole display scale Ondrel draws it at.
// Shared by the main window and the options window (the options library is the one both
// link).
//
// The program declares itself aware of each monitor's DPI (its manifest): Windows then does not
// stretch its bitmaps, and tells each window its own monitor's DPI (GetDpiForWindow, Windows 10
// 1607 and later; looked up at run time, so older systems use the system's DPI).

#include <windows.h>

namespace ondrel {

inline constexpr UINT BaseDpi = 96; // the DPI at which a logical pixel is one device pixel

UINT DpiOfWindow(HWND window);
// A monitor's DPI (GetDpiForMonitor, Windows 8.1 and later, looked up at run time); the
// system's DPI where monitors are not told apart.
UINT DpiOfMonitor(HMONITOR monitor);
// The system's DPI: the one stock objects such as the GUI font are made for.
UINT SystemDpi();

// The whole number of device pixels to a logical one at `dpi`: the scale rounded to the
// nearest (120 dpi, 125 %, gives 1; 144 and 168 dpi give 2; 192 gives 2; 288 gives 3).
int WholeScaleOfDpi(UINT dpi);

// The frame around a client area of a window of `style` at `dpi`, each side in device pixels.
RECT FrameInsetsAtDpi(DWORD style, UINT dpi);

} // namespace ondrel
