#pragma once

// What ondrel-render needs of its platform: its start and writing a picture. The entry point
// of each platform calls RenderMain with the arguments as UTF-8.

#include "views/Surface.h"

#include <filesystem>

int RenderMain(int argc, char** argv);

namespace ondrel {

// Whatever the platform needs before the first picture is drawn (Qt's offscreen GUI
// application on Linux; a console that shows UTF-8 on Windows).
void StartRenderPlatform(int argc, char** argv);

// Writes the top-left width × height of `picture` as a PNG file; false when it cannot.
bool SavePicture(const std::filesystem::path& path, const Surface& picture, int width, int height);

} // namespace ondrel
