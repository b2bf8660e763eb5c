#include "options/win32/OptionsWindow.h"

#include "options/OptionsTexts.h"
#include "settings/win32/Utf16.h"

#include <commctrl.h>

#include <array>
#include <cwchar>
#include <string>

namespace ondrel {
namespace {

// The window's state: the settings it edits, itself, and the controls read or written after
// their creation. All of it lives on the GUI thread.
struct OptionsState {
    Settings* settings = nullptr;
    HWND window = nullptr;
    HWND gain = nullptr;
    HWND gainValue = nullptr;
    HWND redrawLow = nullptr;
    HWND onFilter = nullptr;
    std::array<HWND, 3> smoothing{};
    std::array<HWND, 2> speed{};
    HWND leftReversal = nullptr;
    HWND rightReversal = nullptr;
    HWND colourStyle = nullptr;
};

OptionsState g_options;

HWND Control(HWND parent, const wchar_t* className, const char* text, DWORD style, int x, int y,
             int width, int height, HINSTANCE instance = nullptr) {
    const std::wstring wide = WideOf(text != nullptr ? text : "");
    return CreateWindowExW(0, className, text != nullptr ? wide.c_str() : nullptr, style, x, y,
                           width, height, parent, nullptr, instance, nullptr);
}

void SetGuiFont(HWND control) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 TRUE);
}

void SetCheck(HWND button, int checked) {
    SendMessageW(button, BM_SETCHECK, static_cast<WPARAM>(checked), 0);
}

bool IsChecked(HWND button) {
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CreateControls(HWND window) {
    OptionsState& s = g_options;
    const Settings& settings = *s.settings;
    constexpr DWORD Child = WS_CHILD | WS_VISIBLE;
    constexpr DWORD CheckBox = Child | BS_AUTOCHECKBOX;
    constexpr DWORD Radio = Child | BS_AUTORADIOBUTTON;

    SetGuiFont(Control(window, L"STATIC", GainLabel, Child, 2, 2, 180, 20));
    s.gain = Control(window, TRACKBAR_CLASSW, nullptr, Child | TBS_AUTOTICKS, 5, 20, 200, 22);
    s.gainValue = Control(window, L"STATIC", nullptr, Child, 210, 26, 20, 12);
    SetGuiFont(s.gainValue);
    SendMessageW(s.gain, TBM_SETRANGE, TRUE, MAKELPARAM(0, GainMaximum));
    SendMessageW(s.gain, TBM_SETPOS, TRUE, settings.Power);
    s.redrawLow = Control(window, L"BUTTON", RedrawLowLabel, CheckBox, 5, 50, 240, 14);
    s.onFilter = Control(window, L"BUTTON", OnFilterLabel, CheckBox, 5, 67, 240, 14);
    SetGuiFont(Control(window, L"STATIC", SmoothingLabel, Child, 2, 85, 180, 14));
    s.smoothing[0] =
        Control(window, L"BUTTON", SmoothingLabels[0], Radio | WS_GROUP, 5, 105, 140, 15);
    s.smoothing[1] = Control(window, L"BUTTON", SmoothingLabels[1], Radio, 5, 125, 80, 15);
    s.smoothing[2] = Control(window, L"BUTTON", SmoothingLabels[2], Radio, 5, 145, 80, 15);
    s.speed[0] = Control(window, L"BUTTON", SpeedLabels[0], Radio | WS_GROUP, 150, 115, 50, 15);
    s.speed[1] = Control(window, L"BUTTON", SpeedLabels[1], Radio, 150, 135, 50, 15);
    SetGuiFont(Control(window, L"STATIC", SpectrumLabel, Child, 2, 170, 200, 14));
    s.leftReversal = Control(window, L"BUTTON", LeftReversalLabel, CheckBox, 5, 190, 100, 14);
    s.rightReversal = Control(window, L"BUTTON", RightReversalLabel, CheckBox, 140, 190, 100, 14);
    s.colourStyle = Control(window, L"COMBOBOX", "", Child | WS_VSCROLL | CBS_DROPDOWNLIST, 5, 210,
                            220, 200,
                            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)));

    // Values outside a group (only from an edited settings file) check no button of it.
    for (int i = 0; i < 3; ++i) {
        SetGuiFont(s.smoothing[i]);
    }
    if (settings.LevelSmooth >= 0 && settings.LevelSmooth < 3) {
        SetCheck(s.smoothing[settings.LevelSmooth], BST_CHECKED);
    }
    for (int i = 0; i < 2; ++i) {
        SetGuiFont(s.speed[i]);
    }
    if (settings.DecreaseQuantity >= 0 && settings.DecreaseQuantity < 2) {
        SetCheck(s.speed[settings.DecreaseQuantity], BST_CHECKED);
    }
    const std::pair<HWND, bool> boxes[] = {{s.redrawLow, settings.RedrawLow},
                                           {s.onFilter, settings.OnFilter},
                                           {s.leftReversal, settings.Digital.LeftReversal},
                                           {s.rightReversal, settings.Digital.RightReversal}};
    for (const auto& [box, checked] : boxes) {
        SetGuiFont(box);
        SetCheck(box, checked ? 1 : 0);
    }
    SetGuiFont(s.colourStyle);

    // The label's first text and Power's clamp to the trackbar's range come from the message
    // loop, whether or not the window is ever shown.
    PostMessageW(window, WM_HSCROLL, 0, reinterpret_cast<LPARAM>(s.gain));

    for (const char* name : StyleNames) {
        const std::wstring wide = WideOf(name);
        SendMessageW(s.colourStyle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    SendMessageW(s.colourStyle, CB_SETCURSEL, static_cast<WPARAM>(settings.Digital.ColorStyle), 0);
}

// The trackbar moved (any scroll code, so a drag updates continuously).
void OnGainScrolled() {
    OptionsState& s = g_options;
    const LRESULT position = SendMessageW(s.gain, TBM_GETPOS, 0, 0);
    wchar_t text[20];
    std::swprintf(text, 20, L"%f", static_cast<double>(position) * 0.01);
    SendMessageW(s.gainValue, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    s.settings->Power = static_cast<int>(SendMessageW(s.gain, TBM_GETPOS, 0, 0));
}

// Any button was clicked: every check box and both radio groups are read again, in order.
void OnButtonClicked() {
    OptionsState& s = g_options;
    Settings& settings = *s.settings;
    settings.Digital.LeftReversal = IsChecked(s.leftReversal);
    settings.Digital.RightReversal = IsChecked(s.rightReversal);
    settings.RedrawLow = IsChecked(s.redrawLow);
    settings.OnFilter = IsChecked(s.onFilter);
    for (int i = 0; i < 3; ++i) {
        if (IsChecked(s.smoothing[i])) {
            settings.LevelSmooth = i;
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (IsChecked(s.speed[i])) {
            settings.DecreaseQuantity = i;
        }
    }
}

LRESULT CALLBACK OptionsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    OptionsState& s = g_options;
    switch (message) {
    case WM_CREATE:
        CreateControls(window);
        break;
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == s.gain && s.gain != nullptr) {
            OnGainScrolled();
        }
        break;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            OnButtonClicked();
            return 0;
        }
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            s.settings->Digital.ColorStyle =
                static_cast<int>(SendMessageW(s.colourStyle, CB_GETCURSEL, 0, 0));
        }
        break;
    case WM_CLOSE:
        ShowWindow(window, SW_HIDE);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int CreateOptionsWindow(Settings& settings, HINSTANCE instance) {
    g_options.settings = &settings;
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = OptionsWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, L"IDI_ICON");
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = OptionsWindowClass;
    if (RegisterClassW(&windowClass) == 0) {
        return 0;
    }
    // The trackbar's class must exist while the window's creation makes its controls.
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    const std::wstring title = WideOf(OptionsWindowTitle);
    g_options.window = CreateWindowExW(0, OptionsWindowClass, title.c_str(), WS_CAPTION | WS_SYSMENU,
                                       CW_USEDEFAULT, CW_USEDEFAULT, 260, 260, nullptr, nullptr,
                                       instance, nullptr);
    InitCommonControls();
    return g_options.window == nullptr ? -1 : 0;
}

HWND OptionsWindowHandle() {
    return g_options.window;
}

} // namespace ondrel
