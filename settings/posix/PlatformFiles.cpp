// The settings file's platform services on Linux and other POSIX systems.

#include "settings/PlatformFiles.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ondrel {
namespace {

// A name no other save uses: the process, a count within it and the clock.
std::string UniqueSuffix() {
    static std::atomic<unsigned> count{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.%llu.tmp", static_cast<long>(getpid()), count++,
                  static_cast<unsigned long long>(now) % 1000000007ULL);
    return suffix;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Makes a rename in `folder` itself durable; a failure only weakens that promise.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return exe.parent_path();
}

std::filesystem::path UserSettingsFolder() {
    // Only an absolute XDG_CONFIG_HOME counts; a relative one is to be ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "ondrel";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".config" / "ondrel";
    }
    return {};
}

bool IsSystemProgramFolder(const std::filesystem::path& folder) {
    // /bin and /sbin are /usr's own on a merged system; /usr/local and /opt are the local
    // administrator's, never a user's.
    const std::string normal = folder.lexically_normal().string();
    for (const std::string_view root : {"/usr", "/bin", "/sbin", "/opt"}) {
        if (normal.starts_with(root) &&
            (normal.size() == root.size() || normal[root.size()] == '/')) {
            return true;
        }
    }
    return false;
}

bool IsFolderWritable(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error) && access(folder.c_str(), W_OK) == 0;
}

bool ReplaceFileDurably(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path;
        temporary += UniqueSuffix();
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    SyncFolder(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
    return true;
}

std::string_view TextLineEnd() {
    return "\n";
}

std::FILE* OpenFileForReading(const std::filesystem::path& path) {
    return std::fopen(path.c_str(), "rb");
}

std::FILE* OpenFileForWriting(const std::filesystem::path& path) {
    return std::fopen(path.c_str(), "wb");
}

void UseBinaryStandardInput() {}

} // namespace ondrel
