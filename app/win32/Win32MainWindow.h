#pragma once

// The main window on user32: the window class "MainWND", its window procedure, and the
// window-system services the shared logic (app/MainWindow) asks for, each the platform call
// the logic names.

#include "app/GlassChoice.h"
#include "app/WindowSystem.h"
#include "options/win32/WindowDpi.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace ondrel {

class MainWindow;
class WindowsCaptureDevice;
class OptionsWindow;

inline constexpr wchar_t MainWindowClass[] = L"MainWND";

// The version Windows runs, as the kernel tells it (GetVersionEx answers what the manifest
// declares); all zero when it cannot be read. It decides the glass and whether one program's
// sound can be recorded.
WindowsVersion RunningWindows();

class Win32MainWindow : public WindowSystem {
public:
    Win32MainWindow(HINSTANCE instance, WindowsCaptureDevice& device);

    // Registers the window class; false when that fails.
    bool RegisterWindowClass();
    // Creates the window (its creation message runs the logic's set-up); false when no window
    // was made.
    bool Create(MainWindow& logic, int x, int y);
    HWND handle() const { return window_; }
    // Once the capture device failed to open: nothing more reaches the logic, so nothing is
    // saved when the process ends.
    void Detach() { logic_ = nullptr; }
    void SetOptionsWindow(OptionsWindow* options) { options_ = options; }
    // Extends the frame over the whole client area, so black shows as glass where the desktop
    // composes; again whenever composition or the theme changes.
    void ExtendGlass();

    uint32_t GetStyle() const override;
    void SetStyle(uint32_t style) override;
    Rect AdjustWindowRect(Rect client, uint32_t style) const override;
    void ResizeWindow(int outerWidth, int outerHeight, bool topMost) override;
    void SetTopMost(bool topMost) override;
    void RecomputeFrame(FrameChange change) override;
    Rect GetClientRect() const override;
    Rect GetWindowRect() const override;
    Rect GetNormalWindowRect() const override;
    void MoveWindow(Point topLeft) override;
    std::vector<Rect> ScreenWorkAreas() const override;
    void PresentFrame() override;
    // Frames are drawn in memory of their own.
    PixelMemory* FrameMemory() override { return nullptr; }
    void PostResize() override;
    void PostSystemCommand(int id) override;
    void PostQuit() override;
    // The window procedure passes every system command on to DefWindowProcW itself.
    void DefaultSystemCommand(int) override {}
    void InsertMenuEntry(int position, const MenuItem& item) override;
    void RemoveMenuItem(int id) override;
    void SetMenuCheck(int id, bool checked) override;
    void SetSubmenuEntries(int id, const std::vector<MenuItem>& entries) override;
    Point CursorPosition() const override;
    int TrackPopupMenu(Point at) override;
    void SetMoveCursor() override;
    void StartSystemMove() override;
    // Where the desktop composes, with the alpha the platform's drawing would have left
    // (app/GlassPicture.h); elsewhere the picture as it is.
    void CopyToWindow(const Surface& picture, int width, int height, OpaquePixels opaque) override;
    void ShowOptionsWindow() override;
    void ShowMessage(std::string_view text) override;

private:
    static LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE instance_;
    WindowsCaptureDevice& device_;
    MainWindow* logic_ = nullptr;
    HWND window_ = nullptr;
    OptionsWindow* options_ = nullptr;
    HDC windowDC_ = nullptr;
    // The submenus of the window menu and the items they belong to; the window menu owns them.
    struct Submenu {
        int id = 0;
        HMENU menu = nullptr;
    };
    std::vector<Submenu> submenus_;
    BITMAPINFO pictureInfo_{};
    bool composed_ = false;        // the desktop composes: the picture's alpha is seen
    std::vector<uint32_t> scaled_; // the picture at a display scale above 1
    std::vector<uint32_t> glass_;  // the picture with its alpha, when composed
    // The monitor's DPI and the whole display scale the window is drawn at: the logic speaks
    // logical pixels (96 dpi ones), each scale_ × scale_ device pixels here.
    UINT dpi_ = 96;
    int scale_ = 1;

    void FollowDpi(UINT dpi);
    // The outer size, in device pixels, that keeps the logical client size at `dpi`.
    SIZE OuterSizeAtDpi(UINT dpi) const;
    int Logical(int device) const; // rounded down
    // The frame around the client area of a window of `style`, each side: in device pixels at
    // the window's DPI, and in logical pixels (rounded up).
    RECT DeviceInsets(uint32_t style) const;
    RECT LogicalInsets(uint32_t style) const;
    Rect LogicalRect(const RECT& device) const;
    // The logical outer size with its corner stored as app/MonitorSpace.h keeps it.
    Rect StoredRect(const RECT& device) const;
    // The device rectangle of a window whose logical outer rectangle is `logical`, keeping the
    // device corner `anchor` (the top-left, or the edges a sizing drag does not move).
    RECT DeviceOuter(const Rect& logical, const RECT& anchor, int edge) const;
};

} // namespace ondrel
