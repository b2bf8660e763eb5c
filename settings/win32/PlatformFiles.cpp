// The settings file's platform services on Windows.

#include "settings/PlatformFiles.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <system_error>

namespace ondrel {
namespace {

// A name no other save uses: the process, a count within it and the clock.
std::wstring UniqueSuffix() {
    // Shared by every thread of the process; being atomic, two saves started in the same
    // millisecond still draw different counts.
    static std::atomic<unsigned> count{0};
    wchar_t suffix[64];
    // The process id, the count before its increment and the milliseconds since boot, e.g.
    // ".4120.7.5302211.tmp" for the eighth name in process 4120.
    std::swprintf(suffix, 64, L".%lu.%u.%llu.tmp", GetCurrentProcessId(), count++,
                  static_cast<unsigned long long>(GetTickCount64()));
    return suffix;
}

bool WriteAll(HANDLE file, std::string_view text) {
    while (!text.empty()) {
        // WriteFile takes a DWORD length, so each call is capped at 1 << 30 bytes and the cast
        // cannot truncate; a 3 GiB text takes three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), 1u << 30));
        DWORD written = 0;
        // A call that reports success but writes nothing counts as failure, so the loop cannot
        // spin forever.
        if (!WriteFile(file, text.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        // A partial write only advances past the bytes written, and the rest goes in the next
        // round.
        text.remove_prefix(written);
    }
    return true;
}

} // namespace

std::filesystem::path ExecutableFolder() {
    // Starts with MAX_PATH wide characters and grows only for longer module paths.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return {};
        }
        // A truncated name comes back with a length equal to the buffer size, so a smaller length
        // means the whole name fit; the resize drops the unused tail.
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name).parent_path();
        }
        // Sizes go 260, 520, … 16640, 33280; at 33280 the search gives up with an empty path.
        if (name.size() >= 32768) { // the longest path Windows has
            return {};
        }
        name.resize(name.size() * 2);
    }
}

std::filesystem::path UserSettingsFolder() {
    // An unset or empty APPDATA gives an empty path, which IsFolderWritable rejects.
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (appData == nullptr || appData[0] == L'\0') {
        return {};
    }
    const std::filesystem::path folder(appData);
    // A relative APPDATA would resolve against the current directory, so it is refused.
    if (!folder.is_absolute()) {
        return {};
    }
    return folder / L"Ondrel";
}

// Windows' access() says nothing of a folder's permissions, and a folder under Program Files
// refuses new files to a normal user: the only true test is to create one.
bool IsSystemProgramFolder(const std::filesystem::path&) {
    return false;
}

bool IsFolderWritable(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
        return false;
    }
    // The unique suffix keeps concurrent probes in one folder from colliding, and CREATE_NEW fails
    // rather than opening a file that is already there.
    std::filesystem::path probe = folder / L"write-test";
    probe += UniqueSuffix();
    // FILE_FLAG_DELETE_ON_CLOSE removes the probe when the handle closes, so a successful test
    // leaves no file behind.
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

bool ReplaceFileDurably(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::path temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    // Only ERROR_FILE_EXISTS retries, with a fresh suffix since the count advances; any other
    // error ends the save at once, and 100 collisions in a row also give up.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = path;
        temporary += UniqueSuffix();
        // CREATE_NEW never opens an existing file, nor follows a link to one.
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return false;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // The data is flushed to disk before the move, so the file that replaces the old one is
    // complete; a failed write skips the flush.
    const bool written = WriteAll(file, text) && FlushFileBuffers(file);
    // The handle is closed whatever the write's outcome, and before the move is tried.
    const bool closed = CloseHandle(file) != 0;
    // MOVEFILE_REPLACE_EXISTING lets the move overwrite the old file; MOVEFILE_WRITE_THROUGH
    // returns only once the move is on disk. On any failure the temporary file is deleted and
    // false returned.
    if (!written || !closed ||
        !MoveFileExW(temporary.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

std::string_view TextLineEnd() {
    return "\r\n";
}

std::FILE* OpenFileForReading(const std::filesystem::path& path) {
    // _wfopen takes the wide path, so names outside the ANSI code page open; binary mode means no
    // line-end translation, and TextLineEnd supplies CR LF itself.
    return _wfopen(path.c_str(), L"rb");
}

std::FILE* OpenFileForWriting(const std::filesystem::path& path) {
    return _wfopen(path.c_str(), L"wb");
}

void UseBinaryStandardInput() {
    // Text mode on stdin would turn CR LF into LF and stop at Ctrl+Z; binary mode passes the bytes
    // through unchanged.
    _setmode(_fileno(stdin), _O_BINARY);
}

} // namespace ondrel
