#pragma once

// A private folder for a fuzz target's files, made once per process and removed at its end.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace ondrel::fuzz {

inline const std::filesystem::path& FuzzFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ondrel-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(FuzzFolder(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

} // namespace ondrel::fuzz
