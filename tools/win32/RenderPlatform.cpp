// ondrel-render on Windows: a wide-character entry point, so any file name opens, and PNG
// pictures from the project's own writer.

#include "tools/RenderPlatform.h"

#include "settings/PlatformFiles.h"
#include "settings/win32/Utf16.h"
#include "tools/PngFile.h"

#include <windows.h>

#include <string>
#include <vector>

namespace ondrel {

// The messages are UTF-8 (they may quote any file name): the console shows them as such.
void StartRenderPlatform(int, char**) {
    SetConsoleOutputCP(CP_UTF8);
}

bool SavePicture(const std::filesystem::path& path, const Surface& picture, int width, int height) {
    std::FILE* file = OpenFileForWriting(path);
    if (file == nullptr) {
        return false;
    }
    const bool written = WritePng(file, picture.pixels(), std::min(width, picture.width()),
                                  std::min(height, picture.height()), picture.width());
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::filesystem::remove(path);
        return false;
    }
    return true;
}

} // namespace ondrel

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(ondrel::NarrowOf(argv[i]));
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return RenderMain(argc, pointers.data());
}
