#include "options/win32/OptionsWindow.h"

#include "options/OptionsLayout.h"
#include "options/win32/WindowDpi.h"
#include "settings/win32/Utf16.h"

#include <commctrl.h>

#include <string>

namespace ondrel {
namespace {

static_assert(OptionControls.size() == 15);

void SetFont(HWND control, HFONT font) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// The stock GUI font at `dpi`: a font of its own where the system's DPI differs.
HFONT GuiFontAtDpi(UINT dpi) {
    const auto stock = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const UINT systemDpi = SystemDpi();
    LOGFONTW font{};
    if (systemDpi == dpi || GetObjectW(stock, sizeof font, &font) == 0) {
        return nullptr;
    }
    font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(systemDpi));
    return CreateFontIndirectW(&font);
}

bool IsChecked(HWND button) {
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

constexpr size_t GainIndex = OptionControlIndex(ControlKind::GainTrackbar, OptionField::Power);
constexpr size_t GainValueIndex = OptionControlIndex(ControlKind::GainValue, OptionField::Power);
constexpr size_t StyleIndex = OptionControlIndex(ControlKind::StyleList, OptionField::ColorStyle);

} // namespace

OptionsWindow::OptionsWindow(Settings& settings, HINSTANCE instance)
    : settings_(settings), instance_(instance) {}

OptionsWindow::~OptionsWindow() {
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
}

void OptionsWindow::ShowNormal() {
    if (window_ != nullptr) {
        ShowWindow(window_, SW_SHOWNORMAL);
    }
}

void OptionsWindow::CreateControls() {
    // The window, its controls' places and sizes and their font follow the DPI of the monitor
    // the window is made on, from the positions the layout gives at 96 dpi.
    const int dpi = static_cast<int>(DpiOfWindow(window_));
    const auto scaled = [dpi](int value) { return MulDiv(value, dpi, BaseDpi); };
    if (dpi != static_cast<int>(BaseDpi)) {
        SetWindowPos(window_, nullptr, 0, 0, scaled(OptionsWindowWidth),
                     scaled(OptionsWindowHeight), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    font_ = GuiFontAtDpi(static_cast<UINT>(dpi));
    const HFONT font =
        font_ != nullptr ? font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    constexpr DWORD Child = WS_CHILD | WS_VISIBLE;
    for (size_t i = 0; i < OptionControls.size(); ++i) {
        const OptionControl& c = OptionControls[i];
        const wchar_t* className = L"STATIC";
        DWORD style = Child;
        HINSTANCE instance = nullptr;
        switch (c.kind) {
        case ControlKind::Label:
        case ControlKind::GainValue:
            break;
        case ControlKind::GainTrackbar:
            className = TRACKBAR_CLASSW;
            style |= TBS_AUTOTICKS;
            break;
        case ControlKind::CheckBox:
            className = L"BUTTON";
            style |= BS_AUTOCHECKBOX;
            break;
        case ControlKind::RadioButton:
            className = L"BUTTON";
            style |= BS_AUTORADIOBUTTON | (c.firstOfGroup ? WS_GROUP : 0);
            break;
        case ControlKind::StyleList:
            className = L"COMBOBOX";
            style |= WS_VSCROLL | CBS_DROPDOWNLIST;
            instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE));
            break;
        }
        const std::wstring text = WideOf(c.text != nullptr ? Translated(c.text) : "");
        const HWND control = CreateWindowExW(
            0, className, c.text != nullptr ? text.c_str() : nullptr, style, scaled(c.x),
            scaled(c.y), scaled(c.width), scaled(c.height), window_, nullptr, instance, nullptr);
        controls_[i] = control;
        if (c.kind == ControlKind::GainTrackbar) {
            // The trackbar keeps the system's font; its range and position come first.
            SendMessageW(control, TBM_SETRANGE, TRUE, MAKELPARAM(0, GainMaximum));
            SendMessageW(control, TBM_SETPOS, TRUE, settings_.Power);
            continue;
        }
        SetFont(control, font);
        if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton) {
            // Values outside a group (only from an edited settings file) check none of it.
            SendMessageW(control, BM_SETCHECK, ButtonChecked(settings_, c) ? BST_CHECKED : 0, 0);
        }
    }

    // The label's first text and Power's clamp to the trackbar's range come from the message
    // loop, whether or not the window is ever shown.
    PostMessageW(window_, WM_HSCROLL, 0, reinterpret_cast<LPARAM>(Control(GainIndex)));

    for (const char* name : StyleNames) {
        const std::wstring wide = WideOf(Translated(name));
        SendMessageW(Control(StyleIndex), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    SendMessageW(Control(StyleIndex), CB_SETCURSEL,
                 static_cast<WPARAM>(settings_.Digital.ColorStyle), 0);
}

// Moved to a monitor of another DPI (or the scale changed): the window takes the rectangle
// Windows suggests, and the controls their places, sizes and font at the new DPI, as they were
// made at creation.
void OptionsWindow::FollowDpi(UINT dpi, const RECT& suggested) {
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    const int d = static_cast<int>(dpi);
    const auto scaled = [d](int value) { return MulDiv(value, d, BaseDpi); };
    const HFONT previous = font_;
    font_ = GuiFontAtDpi(dpi);
    const HFONT font =
        font_ != nullptr ? font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (size_t i = 0; i < OptionControls.size(); ++i) {
        const OptionControl& c = OptionControls[i];
        if (Control(i) == nullptr) {
            continue;
        }
        SetWindowPos(Control(i), nullptr, scaled(c.x), scaled(c.y), scaled(c.width),
                     scaled(c.height), SWP_NOZORDER | SWP_NOACTIVATE);
        if (c.kind != ControlKind::GainTrackbar) { // the trackbar keeps the system's font
            SetFont(Control(i), font);
        }
    }
    // The controls hold the new font now; the old one can go.
    if (previous != nullptr) {
        DeleteObject(previous);
    }
}

// The trackbar moved (any scroll code, so a drag updates continuously).
void OptionsWindow::OnGainScrolled() {
    const auto position = static_cast<int>(SendMessageW(Control(GainIndex), TBM_GETPOS, 0, 0));
    const std::wstring text = WideOf(GainText(position));
    SendMessageW(Control(GainValueIndex), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    StoreGain(settings_, position);
}

// Any button was clicked: every check box and both radio groups are read again.
void OptionsWindow::OnButtonClicked() {
    StoreButtons(settings_, [this](size_t i) { return IsChecked(Control(i)); });
}

LRESULT CALLBACK OptionsWindow::OptionsWndProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<OptionsWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<OptionsWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->Handle(message, wParam, lParam);
}

LRESULT OptionsWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        CreateControls();
        break;
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == Control(GainIndex) && Control(GainIndex) != nullptr) {
            OnGainScrolled();
        }
        break;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            OnButtonClicked();
            return 0;
        }
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            StoreStyle(settings_,
                       static_cast<int>(SendMessageW(Control(StyleIndex), CB_GETCURSEL, 0, 0)));
        }
        break;
    case WM_CLOSE:
        ShowWindow(window_, SW_HIDE);
        return 0;
    case WM_DPICHANGED:
        FollowDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

std::unique_ptr<OptionsWindow> CreateOptionsWindow(Settings& settings, HINSTANCE instance) {
    auto options = std::make_unique<OptionsWindow>(settings, instance);
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = OptionsWindow::OptionsWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, L"IDI_ICON");
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = OptionsWindowClass;
    if (RegisterClassW(&windowClass) == 0) {
        return options; // no class, no window: the program runs without one
    }
    // The trackbar's class must exist while the window's creation makes its controls.
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    const std::wstring title = WideOf(Translated(OptionsWindowTitle));
    const HWND window = CreateWindowExW(
        0, OptionsWindowClass, title.c_str(), WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
        OptionsWindowWidth, OptionsWindowHeight, nullptr, nullptr, instance, options.get());
    InitCommonControls();
    if (window == nullptr) {
        options->window_ = nullptr; // whatever WM_NCCREATE stored is gone with the failure
        return nullptr;
    }
    options->window_ = window;
    return options;
}

} // namespace ondrel
