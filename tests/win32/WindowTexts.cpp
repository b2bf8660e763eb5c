// Reads back, from outside the program, the texts of Ondrel's message box under Wine:
//   ondrel_window_texts message   the message box's texts (its static controls), one a line
// in UTF-8; the exit status is 1 when there is no message box. (Another process's menu cannot
// be read this way: Wine keeps menus in the process that made them.)

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void Print(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    std::printf("%s\n", utf8.c_str());
}

BOOL CALLBACK PrintStatic(HWND control, LPARAM) {
    wchar_t className[32] = {};
    GetClassNameW(control, className, 32);
    if (lstrcmpiW(className, L"Static") == 0) {
        wchar_t text[1024] = {};
        GetWindowTextW(control, text, 1024);
        if (text[0] != L'\0') {
            Print(text);
        }
    }
    return TRUE;
}

int PrintMessageBox() {
    const HWND box = FindWindowW(L"#32770", nullptr);
    if (box == nullptr) {
        return 1;
    }
    EnumChildWindows(box, PrintStatic, 0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "message") {
        return PrintMessageBox();
    }
    std::fprintf(stderr, "usage: ondrel_window_texts message\n");
    return 2;
}
