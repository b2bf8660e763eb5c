#pragma once

// A settings file in a fresh folder, with helpers to write, read and load it.

#include "settings/PlatformFiles.h"
#include "settings/SettingsFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ondrel {

class SettingsFileTest : public ::testing::Test {
protected:
    void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string Read() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The saved file with the platform's line ends (CR LF on Windows) read as LF.
    std::string Saved() const {
        const std::string text = Read();
        if (TextLineEnd() == "\n") {
            return text;
        }
        std::string lines;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') {
                lines += text[i];
            }
        }
        return lines;
    }
    Settings Load() {
        Settings settings;
        InitSettings(settings, path_, 1080);
        TransferSettings(settings, path_, TransferLoad);
        return settings;
    }

    int FilesInFolder() const {
        int count = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(folder_.path())) {
            ++count;
        }
        return count;
    }

    test::TempFolder folder_;
    std::filesystem::path path_ = folder_.path() / "Level.dat";
};

} // namespace ondrel
