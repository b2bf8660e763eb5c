#pragma once

// What a test needs to know of the platform it runs on.

#ifdef _WIN32
#include <windows.h>
#endif

namespace ondrel::test {

// Wine's GDI+ draws lines, curves and ellipses without anti-aliasing (it does anti-alias
// text); tests of anti-aliased pixels skip there.
inline bool RunningUnderWine() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace ondrel::test
