// The settings file's Windows services: where the file goes, and saves that never leave a
// half-written or lost file.

#include "SettingsFileFixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

namespace ondrel {
namespace {

// Sets (or, given nullptr, removes) an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const wchar_t* value) : name_(name) {
        if (const wchar_t* old = _wgetenv(name)) {
            old_ = old;
        }
        Set(value);
    }
    ~ScopedEnvironment() { Set(old_ ? old_->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void Set(const wchar_t* value) {
        const std::wstring entry = std::wstring(name_) + L"=" + (value ? value : L"");
        _wputenv(entry.c_str());
    }
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

TEST_F(SettingsFileTest, PathIsBesideTheProgramOrUnderAppDataWhenThatIsNotWritable) {
    EXPECT_EQ(SettingsPathFor(folder_.path()), folder_.path() / "Program Data" / "Level.dat");

    // A program "folder" that is a plain file cannot hold the settings folder.
    const std::filesystem::path notAFolder = folder_.path() / "program";
    std::ofstream(notAFolder) << "x";
    const std::filesystem::path appData = folder_.path() / L"Roaming データ";
    std::filesystem::create_directories(appData);
    {
        ScopedEnvironment roaming(L"APPDATA", appData.c_str());
        EXPECT_EQ(SettingsPathFor(notAFolder), appData / "Ondrel" / "Level.dat");
        EXPECT_TRUE(std::filesystem::is_directory(appData / "Ondrel"));
    }
    // No usable APPDATA (unset, relative, a file): nowhere, and nothing is saved.
    for (const wchar_t* value :
         {static_cast<const wchar_t*>(nullptr), L"relative\\folder", notAFolder.c_str()}) {
        ScopedEnvironment roaming(L"APPDATA", value);
        const std::filesystem::path nowhere = SettingsPathFor(notAFolder);
        EXPECT_TRUE(nowhere.empty()) << nowhere;
        Settings s;
        InitSettings(s, nowhere, 1080);
        EXPECT_FALSE(TransferSettings(s, nowhere, TransferSave));
    }

    // The program's own folder is found from the module path.
    EXPECT_EQ(SettingsPath().parent_path().filename(), "Program Data");
}

TEST_F(SettingsFileTest, SaveToAFolderWithAJapaneseNameRoundTripsWithWindowsLineEnds) {
    const std::filesystem::path folder = folder_.path() / L"設定 フォルダ";
    const std::filesystem::path path = SettingsPathFor(folder);
    ASSERT_FALSE(path.empty());
    Settings s;
    InitSettings(s, path, 1080);
    s.Mode = IDM_TRACE;
    ASSERT_TRUE(TransferSettings(s, path, TransferSave));
    Settings loaded;
    InitSettings(loaded, path, 1080);
    TransferSettings(loaded, path, TransferLoad);
    EXPECT_EQ(loaded.Mode, IDM_TRACE);

    // Windows text: every line ends with CR LF, as the platform's own profile files do.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 26); // 3 sections, 23 keys
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "a line ends without CR at " << at;
    }
}

TEST_F(SettingsFileTest, SaveThatCannotReplaceTheFileLeavesItAndNoTemporaryBehind) {
    Write("[MAIN]\nMODE=104\n");
    // Another program holds the file open without letting it be replaced.
    const HANDLE held = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Settings s = Load();
    s.Mode = IDM_SCOPE;
    EXPECT_FALSE(TransferSettings(s, path_, TransferSave)) << "the failed save said it worked";
    CloseHandle(held);
    EXPECT_EQ(Read(), "[MAIN]\nMODE=104\n");
    EXPECT_EQ(FilesInFolder(), 1) << "a temporary file was left behind";

    // Released, the same save replaces it.
    EXPECT_TRUE(TransferSettings(s, path_, TransferSave));
    EXPECT_EQ(Load().Mode, IDM_SCOPE);
    EXPECT_EQ(FilesInFolder(), 1);
}

} // namespace
} // namespace ondrel
