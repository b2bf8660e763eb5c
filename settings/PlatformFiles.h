#pragma once

// The few file-system services the settings file needs that differ between platforms: where
// the program lives, where a user's own settings may go, and replacing a file so that it is
// never seen half written.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace ondrel {

// The folder of the running executable; empty when it cannot be found.
std::filesystem::path ExecutableFolder();

// The user's own folder for Ondrel's settings ($XDG_CONFIG_HOME/ondrel, or ~/.config/ondrel;
// %APPDATA%\Ondrel on Windows); empty when the environment names none. Never a folder other
// users share.
std::filesystem::path UserSettingsFolder();

// True when `folder` is where the system's package manager puts programs (/usr/bin,
// /usr/local/bin and their like on Linux). Such a folder belongs to the system, not to the
// program's user, even when the user is root: the settings never go there. Never on Windows,
// where a copy unpacked anywhere keeps its settings beside itself.
bool IsSystemProgramFolder(const std::filesystem::path& folder);

// True when `folder` exists (it is created if needed) and files can be created in it.
bool IsFolderWritable(const std::filesystem::path& folder);

// Replaces the file at `path` with `text`. The text goes to a new file of a unique name in the
// same folder, created exclusively and never through a symbolic link, and reaches the disk
// before that file is renamed over the old one; so a reader, another process saving at the
// same moment, or a crash sees either the old file or the new one, whole. On failure the old
// file is left as it was, the new one removed, and false returned.
bool ReplaceFileDurably(const std::filesystem::path& path, std::string_view text);

// How text files end their lines here: LF on POSIX, CR LF on Windows (as the platform's own
// profile files do; a reader takes either).
std::string_view TextLineEnd();

// Opens `path` for reading bytes; nullptr (and errno set) when it cannot be opened. Windows
// paths are UTF-16 there, so any name opens, not only those of the current code page.
std::FILE* OpenFileForReading(const std::filesystem::path& path);
// Creates or empties `path` for writing bytes; nullptr (and errno set) when it cannot.
std::FILE* OpenFileForWriting(const std::filesystem::path& path);

// Makes standard input deliver bytes as they are: Windows' C runtime otherwise translates line
// ends and stops at byte 0x1A. Nothing to do on POSIX.
void UseBinaryStandardInput();

// A path from UTF-8 text, such as a command-line argument.
inline std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The UTF-8 text of a path, for messages.
inline std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace ondrel
