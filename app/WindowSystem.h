#pragma once

// What the main window's logic needs of the window system, kept free of any toolkit so that
// the logic runs in tests against a recording double and on both platforms: app/qt/QtMainWindow
// on Linux, app/win32/Win32MainWindow on Windows.
//
// The values below are the Windows platform's own (WS_POPUP, SC_CLOSE, SIZE_RESTORED,
// VK_CONTROL, WMSZ_LEFT, ...), under names of this project: <windows.h> defines the platform
// names as macros, so a header that declared them would break wherever it came second. The
// Windows frontend checks at compile time that each value equals the platform's
// (app/win32/PlatformValues.h).
//
// Window styles are the classic style bits; the implementation turns them into its own frame:
// a caption means a normal frame, StylePopup without a caption a frameless window, and
// StyleThickFrame a border the user can size the window by.

#include "views/Surface.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel {

inline constexpr uint32_t StylePopup = 0x80000000;
inline constexpr uint32_t StyleVisible = 0x10000000;
inline constexpr uint32_t StyleCaption = 0x00C00000;
inline constexpr uint32_t StyleBorder = 0x00800000;
inline constexpr uint32_t StyleSysMenu = 0x00080000;
inline constexpr uint32_t StyleThickFrame = 0x00040000;
inline constexpr uint32_t StyleMinimizeBox = 0x00020000;

inline constexpr uint32_t FramedStyle = 0x10CE0000;    // visible, caption, menu, sizing, minimize
inline constexpr uint32_t FramelessStyle = 0x90880000; // popup, visible, thin border, menu
inline constexpr uint32_t CreationStyle = 0x00CC0000;  // caption, menu, sizing; not yet visible

// The platform's own items of the window menu.
inline constexpr int CommandSize = 61440;
inline constexpr int CommandMove = 61456;
inline constexpr int CommandMinimize = 61472;
inline constexpr int CommandMaximize = 61488;
inline constexpr int CommandClose = 61536;
inline constexpr int CommandRestore = 61728;

// Size types of a resize.
inline constexpr int SizeRestored = 0;
inline constexpr int SizeMinimized = 1;
inline constexpr int SizeMaximized = 2;

inline constexpr int KeyControl = 17;

// The edge a user drags while sizing the window.
inline constexpr int EdgeLeft = 1;
inline constexpr int EdgeRight = 2;
inline constexpr int EdgeTop = 3;
inline constexpr int EdgeTopLeft = 4;
inline constexpr int EdgeTopRight = 5;
inline constexpr int EdgeBottom = 6;
inline constexpr int EdgeBottomLeft = 7;
inline constexpr int EdgeBottomRight = 8;

// Which pixels of a view the platform's own drawing leaves opaque over glass: none (GDI
// drawing), or all but the black ones (the analog meter's GDI+ drawing on black).
enum class OpaquePixels { None, AllButBlack };

// What RecomputeFrame does besides recomputing the frame.
enum class FrameChange { Only, Show };

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    int x = 0;
    int y = 0;
};

struct MenuItem {
    int id = 0; // 0 for a separator
    std::string label;
    bool checked = false;
    bool separator = false;
    bool radio = false;   // one of a group of which exactly one is checked
    bool submenu = false; // opens a submenu, whose entries are set as it opens
    bool enabled = true;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The frame.
    virtual uint32_t GetStyle() const = 0;
    virtual void SetStyle(uint32_t style) = 0;
    // The outer rectangle a window of `style` has around the client rectangle `client`.
    virtual Rect AdjustWindowRect(Rect client, uint32_t style) const = 0;
    // Resizes the window to the outer size without moving it, in or out of the top-most
    // band; a resize of the client area is reported (OnSize) before this returns.
    virtual void ResizeWindow(int outerWidth, int outerHeight, bool topMost) = 0;
    virtual void SetTopMost(bool topMost) = 0;
    // Recomputes the frame after a style change; with FrameChange::Show, also shows the window
    // at the top of its band.
    virtual void RecomputeFrame(FrameChange change) = 0;
    virtual Rect GetClientRect() const = 0; // left and top 0
    virtual Rect GetWindowRect() const = 0; // outer, in screen coordinates
    // The outer rectangle the window has when it is neither minimized nor maximized: where it
    // comes back to, and what is stored.
    virtual Rect GetNormalWindowRect() const = 0;
    // Moves the window's outer top-left corner to `topLeft`, keeping its size.
    virtual void MoveWindow(Point topLeft) = 0;
    // The work areas of the screens there are now (each screen less its task bars and panels).
    virtual std::vector<Rect> ScreenWorkAreas() const = 0;

    // A frame is drawn and differs from what the window shows: show it. The window paints
    // (OnPaint, which copies the frame with CopyToWindow) and presents the picture, at once
    // where it can (Linux), or at the paint it posts (Windows).
    virtual void PresentFrame() = 0;
    // Memory the window shows pictures from without copying them, for the frames to be drawn
    // in; nullptr where there is none (frames are then drawn in memory of their own).
    virtual PixelMemory* FrameMemory() = 0;

    // Messages to the window itself, delivered later on the GUI thread.
    virtual void PostResize() = 0;
    virtual void PostSystemCommand(int id) = 0;
    virtual void PostQuit() = 0;
    // The platform's own handling of a system command (move, size, minimize, close).
    virtual void DefaultSystemCommand(int id) = 0;

    // The window menu, which the right-click pop-up shows too.
    virtual void InsertMenuEntry(int position, const MenuItem& item) = 0;
    virtual void RemoveMenuItem(int id) = 0;
    virtual void SetMenuCheck(int id, bool checked) = 0;
    // The entries of the submenu of item `id` (an item inserted with `submenu`), in place of
    // those it had. Each time the submenu opens, the window system first tells the window
    // (MainWindow::OnSubmenuOpening), which sets them.
    virtual void SetSubmenuEntries(int id, const std::vector<MenuItem>& entries) = 0;
    virtual Point CursorPosition() const = 0;
    // Shows the menu with its bottom-left corner at `at` and waits for a choice: the chosen
    // item's identifier, or 0 when the menu was dismissed.
    virtual int TrackPopupMenu(Point at) = 0;

    // Moving by dragging: the four-headed arrow cursor, then a move that follows the pointer
    // until the button is released.
    virtual void SetMoveCursor() = 0;
    virtual void StartSystemMove() = 0;

    // Copies the top-left width × height of `picture` into the window. `opaque` tells which of
    // its pixels the platform's drawing would leave opaque over glass (app/GlassPicture.h); a
    // platform whose glass is decided otherwise may ignore it.
    virtual void CopyToWindow(const Surface& picture, int width, int height,
                              OpaquePixels opaque) = 0;

    virtual void ShowOptionsWindow() = 0;
    // A message box owned by the window: the platform's default caption, one OK button.
    virtual void ShowMessage(std::string_view text) = 0;
};

} // namespace ondrel
