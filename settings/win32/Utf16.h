/*
 * Converts between UTF-8 and UTF-16 with the Win32 conversion calls, each in two passes: the first
 * call, given no buffer, returns the length needed, and the second fills a string of exactly that
 * size. Empty input returns an empty string without any call, and a first-pass length of zero or
 * less, which is how the call reports failure, also yields an empty string.
 */
#pragma once

// Windows speaks UTF-16; the program's texts are UTF-8: WideOf and NarrowOf convert.

#include <windows.h>

#include <string>
#include <string_view>

namespace ondrel {

inline std::wstring WideOf(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // Passing the element count rather than -1 means no terminating null is expected in the input
    // or counted in the result.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    }
    return wide;
}

inline std::string NarrowOf(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // As in WideOf, the count is in code units, so the result holds no terminating null of its
    // own.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    }
    return narrow;
}

} // namespace ondrel
