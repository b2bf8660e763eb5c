#include "app/win32/Win32MainWindow.h"

#include "app/GlassChoice.h"
#include "app/GlassPicture.h"
#include "app/MainWindow.h"
#include "app/MonitorSpace.h"
#include "app/WindowPixels.h"
#include "app/capture/win32/WindowsCaptureDevice.h"
#include "app/win32/PlatformValues.h"
#include "options/win32/OptionsWindow.h"
#include "settings/win32/Utf16.h"

#include <dwmapi.h>
#include <mmsystem.h>

#include <algorithm>
#include <climits>

namespace ondrel {
namespace {

// SetWindowPos flags, as the logic's calls name them.
constexpr UINT ResizeFlags = SWP_NOMOVE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER; // 0x302
constexpr UINT ShowFrameFlags =
    SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_NOOWNERZORDER;   // 0x263
constexpr UINT FrameFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED; // 0x27
constexpr UINT BandFlags = SWP_NOMOVE | SWP_NOSIZE;                                    // 3
// WM_GETDPISCALEDSIZE (Windows 10 1703), which the headers define only for newer targets.
constexpr UINT GetDpiScaledSizeMessage = 0x02E4;
// DWMWA_USE_IMMERSIVE_DARK_MODE (build 22000), DWMWA_SYSTEMBACKDROP_TYPE and its value
// DWMSBT_TRANSIENTWINDOW (build 22621), which mingw-w64's headers lack.
constexpr DWORD DwmUseImmersiveDarkMode = 20;
constexpr DWORD DwmSystemBackdropType = 38;
constexpr int DwmBackdropTransientWindow = 3;

static_assert(ResizeFlags == 0x302 && ShowFrameFlags == 0x263 && FrameFlags == 0x27 &&
              BandFlags == 3);

Rect RectOf(const RECT& r) {
    return Rect{r.left, r.top, r.right, r.bottom};
}

int FloorDivide(int value, int by) {
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

int CeilDivide(int value, int by) {
    return -FloorDivide(-value, by);
}

// `value` times `by`, held within int: a corner from an edited settings file may be anything.
int MultiplySaturating(int value, int by) {
    const long long product = static_cast<long long>(value) * by;
    return static_cast<int>(std::clamp<long long>(product, INT_MIN, INT_MAX));
}

// Every monitor: its rectangle and whole scale (each its own where Windows tells monitors'
// DPIs apart, 8.1 and later; the system's elsewhere), and its work area in device pixels.
struct Monitor {
    MonitorScale scale;
    Rect work;
};
std::vector<Monitor> Monitors() {
    std::vector<Monitor> monitors;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM list) -> BOOL {
            MONITORINFO info{};
            info.cbSize = sizeof info;
            if (GetMonitorInfoW(monitor, &info)) {
                const int scale = WholeScaleOfDpi(DpiOfMonitor(monitor));
                reinterpret_cast<std::vector<Monitor>*>(list)->push_back(
                    Monitor{MonitorScale{RectOf(info.rcMonitor), scale}, RectOf(info.rcWork)});
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

std::vector<MonitorScale> MonitorScales() {
    std::vector<MonitorScale> scales;
    for (const Monitor& monitor : Monitors()) {
        scales.push_back(monitor.scale);
    }
    return scales;
}

bool MovesLeft(int edge) {
    return edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
}

bool MovesTop(int edge) {
    return edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
}

} // namespace

WindowsVersion RunningWindows() {
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto getVersion =
        ntdll != nullptr ? reinterpret_cast<RtlGetVersionFunction>(
                               reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                         : nullptr;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (getVersion == nullptr || getVersion(&info) != 0) {
        return WindowsVersion{};
    }
    return WindowsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
}

Win32MainWindow::Win32MainWindow(HINSTANCE instance, WindowsCaptureDevice& device)
    : instance_(instance), device_(device) {
    pictureInfo_.bmiHeader.biSize = sizeof pictureInfo_.bmiHeader;
    pictureInfo_.bmiHeader.biPlanes = 1;
    pictureInfo_.bmiHeader.biBitCount = 32;
    pictureInfo_.bmiHeader.biCompression = BI_RGB;
}

bool Win32MainWindow::RegisterWindowClass() {
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = instance_;
    windowClass.hIcon = LoadIconW(instance_, L"IDI_ICON");
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = MainWindowClass;
    return RegisterClassW(&windowClass) != 0;
}

bool Win32MainWindow::Create(MainWindow& logic, int x, int y) {
    logic_ = &logic;
    const std::wstring title = WideOf(MainWindowTitle);
    // The handle WM_NCCREATE stored is the window's only while it exists: a creation that
    // fails after it (a WM_CREATE returning -1) leaves it dangling, and only the result says so.
    // The stored corner is in logical pixels of the monitor it lies on (app/MonitorSpace.h).
    const Point corner = DevicePoint(Point{x, y}, MonitorScales());
    const HWND created = CreateWindowExW(0, MainWindowClass, title.c_str(), CreationStyle, corner.x,
                                         corner.y, 0, 0, nullptr, nullptr, instance_, this);
    window_ = created;
    return created != nullptr;
}

LRESULT CALLBACK Win32MainWindow::MainWndProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<Win32MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr || self->logic_ == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->Handle(message, wParam, lParam);
}

LRESULT Win32MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    MainWindow& logic = *logic_;
    switch (message) {
    case WM_CREATE:
        // The paints come from the message loop, after the set-up: the window's device
        // context is needed only once the device is open.
        FollowDpi(DpiOfWindow(window_));
        device_.SetWindow(window_);
        if (logic.OnCreate()) {
            windowDC_ = GetDC(window_);
        } else {
            Detach(); // no view; the process ends at the posted quit without saving
        }
        return 0;
    case WM_DESTROY:
        logic.OnDestroy();
        if (windowDC_ != nullptr) {
            ReleaseDC(window_, windowDC_);
            windowDC_ = nullptr;
        }
        logic_ = nullptr;
        return DefWindowProcW(window_, message, wParam, lParam);
    case WM_SIZE:
        return logic.OnSize(static_cast<int>(wParam))
                   ? 0
                   : DefWindowProcW(window_, message, wParam, lParam);
    case WM_PAINT:
        logic.OnPaint();
        return DefWindowProcW(window_, message, wParam, lParam);
    case WM_KEYDOWN:
        logic.OnKeyDown(static_cast<int>(wParam));
        return 0;
    case WM_KEYUP:
        logic.OnKeyUp(static_cast<int>(wParam));
        return 0;
    case WM_SYSCOMMAND:
        logic.OnSystemCommand(static_cast<int>(wParam));
        return DefWindowProcW(window_, message, wParam, lParam);
    case WM_INITMENUPOPUP:
        for (const Submenu& submenu : submenus_) {
            if (submenu.menu == reinterpret_cast<HMENU>(wParam)) {
                logic.OnSubmenuOpening(submenu.id);
            }
        }
        return DefWindowProcW(window_, message, wParam, lParam);
    case WM_LBUTTONDOWN:
        logic.OnLeftButtonDown();
        return 0;
    case WM_RBUTTONDOWN:
        logic.OnRightButtonDown();
        return 0;
    case WM_SIZING: {
        RECT* proposed = reinterpret_cast<RECT*>(lParam);
        Rect rect = LogicalRect(*proposed);
        const int edge = static_cast<int>(wParam);
        logic.OnSizing(edge, rect);
        *proposed = DeviceOuter(rect, *proposed, edge);
        return TRUE;
    }
    case GetDpiScaledSizeMessage: {
        // Before a change of DPI (Windows 10 1703 and later), Windows asks the size the window
        // will take: the view scales in whole steps (125 % is 1, 150 % is 2), not in the DPI's
        // proportion. With this answer, the rectangle WM_DPICHANGED suggests has that size and
        // keeps the window under the cursor, so it does not flip back and forth between
        // monitors.
        *reinterpret_cast<SIZE*>(lParam) = OuterSizeAtDpi(static_cast<UINT>(wParam));
        return TRUE;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of another DPI, or the user changed the scale: the window goes
        // where Windows suggests, at the size that keeps its logical client size (the same
        // size as answered above; before 1703 the suggestion keeps the exact proportion, which
        // a whole scale may not).
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        const SIZE size = OuterSizeAtDpi(HIWORD(wParam));
        FollowDpi(HIWORD(wParam));
        SetWindowPos(window_, nullptr, suggested.left, suggested.top, size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case MM_WIM_DATA:
        device_.recording().OnData(reinterpret_cast<HWAVEIN>(wParam),
                                   reinterpret_cast<WAVEHDR*>(lParam));
        return 0;
    case CapturePacketsMessage:
        device_.playing().DispatchReady();
        return 0;
    case WM_TIMER:
        if (wParam == WinmmCaptureDevice::WatchdogTimer) {
            device_.recording().OnTimer();
            return 0;
        }
        return DefWindowProcW(window_, message, wParam, lParam);
    case WM_DWMCOMPOSITIONCHANGED:
        // Composition turned on again, or the theme changed: the frame is extended anew, as
        // the platform asks of every window that extends it.
        ExtendGlass();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // Logoff or shutdown: close the normal way, so the settings are saved, as a SIGTERM
        // does on Linux.
        if (wParam) {
            DestroyWindow(window_);
        }
        return 0;
    default:
        return DefWindowProcW(window_, message, wParam, lParam);
    }
}

// Black as this Windows can show it (app/GlassChoice.h): glass on Windows 7, the system's
// backdrop on Windows 11 2022 Update and later, plain black between.
void Win32MainWindow::ExtendGlass() {
    BOOL enabled = FALSE;
    const bool composing = SUCCEEDED(DwmIsCompositionEnabled(&enabled)) && enabled;
    const GlassKind glass = GlassFor(RunningWindows(), composing);
    const int extend = glass == GlassKind::Opaque ? 0 : -1; // -1: the whole client area
    const MARGINS margins{extend, extend, extend, extend};
    DwmExtendFrameIntoClientArea(window_, &margins);
    if (glass == GlassKind::SystemBackdrop) {
        const int transientWindow = DwmBackdropTransientWindow; // desktop acrylic
        DwmSetWindowAttribute(window_, DwmSystemBackdropType, &transientWindow,
                              sizeof transientWindow);
        const BOOL dark = TRUE; // a dark title bar over the dark picture
        DwmSetWindowAttribute(window_, DwmUseImmersiveDarkMode, &dark, sizeof dark);
    }
    composed_ = glass != GlassKind::Opaque;
}

uint32_t Win32MainWindow::GetStyle() const {
    return static_cast<uint32_t>(GetWindowLongW(window_, GWL_STYLE));
}

void Win32MainWindow::SetStyle(uint32_t style) {
    SetWindowLongW(window_, GWL_STYLE, static_cast<LONG>(style));
}

void Win32MainWindow::FollowDpi(UINT dpi) {
    dpi_ = dpi;
    scale_ = WholeScaleOfDpi(dpi);
    if (logic_ != nullptr) {
        logic_->OnDisplayScale(scale_);
    }
}

SIZE Win32MainWindow::OuterSizeAtDpi(UINT dpi) const {
    const Rect client = GetClientRect(); // logical, at the current scale
    const int scale = WholeScaleOfDpi(dpi);
    const RECT insets = FrameInsetsAtDpi(GetStyle(), dpi);
    return SIZE{client.width() * scale + insets.left + insets.right,
                client.height() * scale + insets.top + insets.bottom};
}

int Win32MainWindow::Logical(int device) const {
    return FloorDivide(device, scale_);
}

RECT Win32MainWindow::DeviceInsets(uint32_t style) const {
    return FrameInsetsAtDpi(style, dpi_);
}

RECT Win32MainWindow::LogicalInsets(uint32_t style) const {
    const RECT d = DeviceInsets(style);
    return RECT{CeilDivide(d.left, scale_), CeilDivide(d.top, scale_), CeilDivide(d.right, scale_),
                CeilDivide(d.bottom, scale_)};
}

// An outer rectangle in logical pixels: its corner scaled down, its size the logical client
// size with the logical frame around it.
Rect Win32MainWindow::LogicalRect(const RECT& device) const {
    const uint32_t style = GetStyle();
    const RECT d = DeviceInsets(style), l = LogicalInsets(style);
    const int clientWidth = Logical(device.right - device.left - d.left - d.right);
    const int clientHeight = Logical(device.bottom - device.top - d.top - d.bottom);
    const int left = Logical(device.left), top = Logical(device.top);
    return Rect{left, top, left + l.left + std::max(clientWidth, 0) + l.right,
                top + l.top + std::max(clientHeight, 0) + l.bottom};
}

RECT Win32MainWindow::DeviceOuter(const Rect& logical, const RECT& anchor, int edge) const {
    const uint32_t style = GetStyle();
    const RECT d = DeviceInsets(style), l = LogicalInsets(style);
    const int width = (logical.width() - l.left - l.right) * scale_ + d.left + d.right;
    const int height = (logical.height() - l.top - l.bottom) * scale_ + d.top + d.bottom;
    RECT r = anchor;
    if (MovesLeft(edge)) {
        r.left = r.right - width;
    } else {
        r.right = r.left + width;
    }
    if (MovesTop(edge)) {
        r.top = r.bottom - height;
    } else {
        r.bottom = r.top + height;
    }
    return r;
}

Rect Win32MainWindow::AdjustWindowRect(Rect client, uint32_t style) const {
    const RECT l = LogicalInsets(style);
    return Rect{client.left - l.left, client.top - l.top, client.right + l.right,
                client.bottom + l.bottom};
}

void Win32MainWindow::ResizeWindow(int outerWidth, int outerHeight, bool topMost) {
    const RECT device = DeviceOuter(Rect{0, 0, outerWidth, outerHeight}, RECT{}, WMSZ_BOTTOMRIGHT);
    SetWindowPos(window_, topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, device.right,
                 device.bottom, ResizeFlags);
}

void Win32MainWindow::SetTopMost(bool topMost) {
    SetWindowPos(window_, topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, BandFlags);
}

void Win32MainWindow::RecomputeFrame(FrameChange change) {
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 change == FrameChange::Show ? ShowFrameFlags : FrameFlags);
}

Rect Win32MainWindow::GetClientRect() const {
    RECT r{};
    ::GetClientRect(window_, &r);
    return Rect{0, 0, Logical(r.right), Logical(r.bottom)};
}

Rect Win32MainWindow::GetWindowRect() const {
    RECT r{};
    ::GetWindowRect(window_, &r);
    return StoredRect(r);
}

// The logical outer size, with the corner in the coordinates the settings keep.
Rect Win32MainWindow::StoredRect(const RECT& device) const {
    const Rect logical = LogicalRect(device);
    const Point corner = StoredPoint(Point{device.left, device.top}, MonitorScales());
    return Rect{corner.x, corner.y, corner.x + logical.width(), corner.y + logical.height()};
}

// GetWindowPlacement's normal rectangle is in workspace coordinates, which differ from the
// screen's where a task bar sits at the left or top of the window's monitor.
Rect Win32MainWindow::GetNormalWindowRect() const {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window_, &placement)) {
        return GetWindowRect();
    }
    RECT normal = placement.rcNormalPosition;
    if ((GetWindowLongW(window_, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) == 0) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &monitor)) {
            OffsetRect(&normal, monitor.rcWork.left - monitor.rcMonitor.left,
                       monitor.rcWork.top - monitor.rcMonitor.top);
        }
    }
    return StoredRect(normal);
}

void Win32MainWindow::MoveWindow(Point topLeft) {
    const Point corner = DevicePoint(topLeft, MonitorScales());
    SetWindowPos(window_, nullptr, corner.x, corner.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each in the coordinates the settings keep: by its own monitor's scale.
std::vector<Rect> Win32MainWindow::ScreenWorkAreas() const {
    std::vector<Rect> areas;
    for (const Monitor& monitor : Monitors()) {
        areas.push_back(ondrel::StoredRect(monitor.work, monitor.scale));
    }
    return areas;
}

void Win32MainWindow::PresentFrame() {
    if (IsIconic(window_)) {
        return; // nothing to see; restoring the window paints it
    }
    PostMessageW(window_, WM_PAINT, 0, 0);
}

void Win32MainWindow::PostResize() {
    PostMessageW(window_, WM_SIZE, 0, 0);
}

void Win32MainWindow::PostSystemCommand(int id) {
    PostMessageW(window_, WM_SYSCOMMAND, static_cast<WPARAM>(id), 0);
}

void Win32MainWindow::PostQuit() {
    PostQuitMessage(0);
}

namespace {

// Inserts `item` into `menu` at `position`; with `submenu`, as the item that opens it.
void InsertItem(HMENU menu, UINT position, const MenuItem& item, HMENU submenu) {
    const std::wstring label = WideOf(item.label);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info; // 80 on 64-bit Windows (48 on 32-bit)
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;
    info.fType = item.separator ? MFT_SEPARATOR : MFT_STRING;
    if (item.radio) {
        info.fType |= MFT_RADIOCHECK; // drawn as the one choice of its group
    }
    info.fState =
        (item.checked ? MFS_CHECKED : MFS_UNCHECKED) | (item.enabled ? MFS_ENABLED : MFS_DISABLED);
    info.wID = static_cast<UINT>(item.id);
    info.dwTypeData = item.separator ? nullptr : const_cast<wchar_t*>(label.c_str());
    if (submenu != nullptr) {
        info.fMask |= MIIM_SUBMENU;
        info.hSubMenu = submenu;
    }
    InsertMenuItemW(menu, position, TRUE, &info);
}

} // namespace

void Win32MainWindow::InsertMenuEntry(int position, const MenuItem& item) {
    HMENU submenu = nullptr;
    if (item.submenu) {
        submenu = CreatePopupMenu();
        submenus_.push_back(Submenu{item.id, submenu});
    }
    InsertItem(GetSystemMenu(window_, FALSE), static_cast<UINT>(position), item, submenu);
}

void Win32MainWindow::RemoveMenuItem(int id) {
    RemoveMenu(GetSystemMenu(window_, FALSE), static_cast<UINT>(id), MF_BYCOMMAND);
}

void Win32MainWindow::SetMenuCheck(int id, bool checked) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    info.fState = checked ? MFS_CHECKED : MFS_UNCHECKED;
    HMENU menu = GetSystemMenu(window_, FALSE);
    for (const Submenu& submenu : submenus_) {
        if (submenu.id != id) {
            continue;
        }
        // An item that opens a submenu is found by its position: a search by identifier
        // looks into the submenus.
        for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
            if (GetSubMenu(menu, i) == submenu.menu) {
                SetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
            }
        }
        return;
    }
    SetMenuItemInfoW(menu, static_cast<UINT>(id), FALSE, &info);
}

void Win32MainWindow::SetSubmenuEntries(int id, const std::vector<MenuItem>& entries) {
    for (const Submenu& submenu : submenus_) {
        if (submenu.id != id) {
            continue;
        }
        while (GetMenuItemCount(submenu.menu) > 0) {
            DeleteMenu(submenu.menu, 0, MF_BYPOSITION);
        }
        UINT position = 0;
        for (const MenuItem& entry : entries) {
            InsertItem(submenu.menu, position++, entry, nullptr);
        }
    }
}

Point Win32MainWindow::CursorPosition() const {
    POINT p{};
    GetCursorPos(&p);
    return Point{Logical(p.x), Logical(p.y)};
}

int Win32MainWindow::TrackPopupMenu(Point at) {
    return static_cast<int>(::TrackPopupMenu(
        GetSystemMenu(window_, FALSE), TPM_RETURNCMD | TPM_BOTTOMALIGN,
        MultiplySaturating(at.x, scale_), MultiplySaturating(at.y, scale_), 0, window_, nullptr));
}

void Win32MainWindow::SetMoveCursor() {
    SetCursor(static_cast<HCURSOR>(LoadImageW(nullptr, MAKEINTRESOURCEW(32646), IMAGE_CURSOR, 0, 0,
                                              LR_SHARED | LR_DEFAULTSIZE)));
}

void Win32MainWindow::StartSystemMove() {
    SendMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

// The surface's rows are a 32-bit top-down DIB: at a display scale of 1, one block transfer of
// the view's size straight from them, with no copy in between. The header names only the
// picture's first rows, so the block is the whole DIB whichever corner a call counts its rows
// from. At a larger scale the picture is first written at the device's size, each pixel a block
// but text and anti-aliased drawing from the surface's device layer, into a buffer that grows
// only with the view.
void Win32MainWindow::CopyToWindow(const Surface& picture, int width, int height,
                                   OpaquePixels opaque) {
    if (windowDC_ == nullptr || picture.width() == 0 || picture.height() == 0) {
        return;
    }
    const int w = std::min(width, picture.width()), h = std::min(height, picture.height());
    if (w <= 0 || h <= 0) {
        return;
    }
    const uint32_t* pixels = picture.pixels();
    int stride = picture.width(), shownWidth = w, shownHeight = h;
    if (scale_ > 1) {
        WindowFrame frame;
        frame.picture = &picture;
        frame.pictureWidth = frame.width = w;
        frame.pictureHeight = frame.height = h;
        frame.scale = scale_;
        shownWidth = stride = w * scale_;
        shownHeight = h * scale_;
        const size_t count = static_cast<size_t>(shownWidth) * static_cast<size_t>(shownHeight);
        if (scaled_.size() < count) {
            scaled_.resize(count);
        }
        WriteWindowPixels(frame, scaled_.data(), static_cast<size_t>(shownWidth));
        pixels = scaled_.data();
    }
    if (composed_) {
        // The compositor reads the alpha: the picture goes with the alpha GDI and GDI+ would
        // have left, from a copy made in a buffer that grows only with the view.
        const size_t count = static_cast<size_t>(shownWidth) * static_cast<size_t>(shownHeight);
        if (glass_.size() < count) {
            glass_.resize(count);
        }
        MakeGlassPicture(pixels, static_cast<size_t>(stride), shownWidth, shownHeight, opaque,
                         glass_.data());
        pixels = glass_.data();
        stride = shownWidth;
    }
    pictureInfo_.bmiHeader.biWidth = stride;
    pictureInfo_.bmiHeader.biHeight = -shownHeight;
    SetDIBitsToDevice(windowDC_, 0, 0, static_cast<DWORD>(shownWidth),
                      static_cast<DWORD>(shownHeight), 0, 0, 0, static_cast<UINT>(shownHeight),
                      pixels, &pictureInfo_, DIB_RGB_COLORS);
}

void Win32MainWindow::ShowOptionsWindow() {
    if (options_ != nullptr) {
        options_->ShowNormal();
    }
}

void Win32MainWindow::ShowMessage(std::string_view text) {
    const std::wstring wide = WideOf(text);
    MessageBoxW(window_, wide.c_str(), nullptr, MB_OK);
}

} // namespace ondrel
