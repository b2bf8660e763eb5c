// Ondrel, the desktop audio monitor, on Windows: the entry point and the message loop.

#include "app/MainWindow.h"
#include "app/capture/win32/WindowsCaptureDevice.h"
#include "app/win32/Win32MainWindow.h"
#include "dsp/ChannelAnalysis.h"
#include "language/UiText.h"
#include "options/win32/OptionsWindow.h"
#include "settings/SettingsFile.h"

#include <windows.h>

#include <gdiplus.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    using namespace ondrel;

    // The texts in the user's UI language (Japanese, or English for any other).
    UseUiLanguage(UiLanguageFromLanguageId(GetUserDefaultUILanguage()));

    WindowsCaptureDevice device(RunningWindows().build);
    Win32MainWindow window(instance, device);
    if (!window.RegisterWindowClass()) {
        return 0;
    }

    // Settings first, before the window exists.
    Settings settings;
    const std::filesystem::path settingsPath = SettingsPath();
    InitSettings(settings, settingsPath, GetSystemMetrics(SM_CYSCREEN));
    TransferSettings(settings, settingsPath, TransferLoad);
    SineWindowTable sineWindow;
    BuildSineWindowTable(sineWindow);

    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartupInput gdiplusInput;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);

    {
        MainWindow logic(settings, settingsPath, sineWindow, device, window);
        // The window's creation message opens the capture device, extends the system menu,
        // applies the stored view and starts recording.
        if (!window.Create(logic, settings.WinX, settings.WinY)) {
            return 0;
        }
        window.ExtendGlass();
        ShowWindow(window.handle(), showCommand);

        const std::unique_ptr<OptionsWindow> options = CreateOptionsWindow(settings, instance);
        if (options == nullptr) {
            // Start-up ends here: no message reaches the logic any more, and the logic's end
            // stops the capture device before its buffers are freed.
            window.Detach();
            return 0;
        }
        window.SetOptionsWindow(options.get());

        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // A window still there (the capture device failed, so no view and no save) must not
        // reach the logic any more.
        window.Detach();
    }
    Gdiplus::GdiplusShutdown(gdiplusToken);
    return 0;
}
