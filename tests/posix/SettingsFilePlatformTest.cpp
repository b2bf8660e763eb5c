// The settings file's POSIX services: durable saves across processes, and where the file goes.

#include "SettingsFileFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ondrel {
namespace {

// Sets (or, given nullptr, removes) an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnvironment() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(SettingsFileTest, FailedSaveLeavesTheOldFileInPlaceAndNoTemporaryBehind) {
    Write("[MAIN]\nMODE=104\n");
    // A child process whose files may not grow beyond 8 bytes: its write fails half way.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8, 8};
        setrlimit(RLIMIT_FSIZE, &limit);
        Settings s = Load();
        s.Mode = IDM_SCOPE;
        _exit(TransferSettings(s, path_, TransferSave) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed save said it worked";
    EXPECT_EQ(Read(), "[MAIN]\nMODE=104\n");
    EXPECT_EQ(FilesInFolder(), 1);
}

TEST_F(SettingsFileTest, SavesRacingFromTwoProcessesLeaveOneRecordWhole) {
    // Two programs closing at once (a logout ends both) save different records.
    auto record = [this](int mode) {
        Settings s = Load();
        s.Mode = mode;
        s.Power = mode * 3;
        return s;
    };
    std::string expected[2];
    for (int i = 0; i < 2; ++i) {
        Settings s = record(IDM_DECIBEL + i);
        ASSERT_TRUE(TransferSettings(s, path_, TransferSave));
        expected[i] = Read();
    }
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            Settings s = record(IDM_DECIBEL + i);
            bool saved = true;
            for (int n = 0; n < 300; ++n) {
                saved = TransferSettings(s, path_, TransferSave) && saved;
            }
            _exit(saved ? 0 : 1);
        }
    }
    int reads = 0, mixed = 0;
    for (bool running = true; running; ++reads) {
        running = false;
        for (pid_t child : children) {
            running = running || waitpid(child, nullptr, WNOHANG) == 0;
        }
        const std::string text = Read();
        mixed += text != expected[0] && text != expected[1];
    }
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
    const std::string last = Read();
    EXPECT_TRUE(last == expected[0] || last == expected[1]);
    EXPECT_EQ(FilesInFolder(), 1) << "temporary files were left behind";
}

TEST_F(SettingsFileTest, PathIsBesideTheProgramOrInTheUserConfigWhenThatIsNotWritable) {
    EXPECT_EQ(SettingsPathFor(folder_.path()), folder_.path() / "Program Data" / "Level.dat");
    EXPECT_TRUE(std::filesystem::is_directory(folder_.path() / "Program Data"));

    // A program "folder" that is a plain file cannot hold the settings folder.
    const std::filesystem::path notAFolder = folder_.path() / "program";
    std::ofstream(notAFolder) << "x";
    const std::filesystem::path config = folder_.path() / "config";
    ScopedEnvironment xdg("XDG_CONFIG_HOME", config.c_str());
    EXPECT_EQ(SettingsPathFor(notAFolder), config / "ondrel" / "Level.dat");
    EXPECT_TRUE(std::filesystem::is_directory(config / "ondrel"));
    {
        // Without XDG_CONFIG_HOME the folder is under the home folder.
        ScopedEnvironment noXdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnvironment home("HOME", folder_.path().c_str());
        EXPECT_EQ(SettingsPathFor(notAFolder), folder_.path() / ".config" / "ondrel" / "Level.dat");
    }

    EXPECT_EQ(SettingsPath().filename(), "Level.dat");
}

TEST_F(SettingsFileTest, AProgramInstalledInTheSystemsFoldersKeepsItsSettingsInTheUserConfig) {
    const std::filesystem::path config = folder_.path() / "config";
    ScopedEnvironment xdg("XDG_CONFIG_HOME", config.c_str());
    // Even where the folder could be written (root), nothing goes into the system's folders.
    for (const char* installed : {"/usr/bin", "/usr/local/bin", "/usr/lib/ondrel/", "/opt/ondrel",
                                  "/bin", "/usr/../usr/bin"}) {
        SCOPED_TRACE(installed);
        EXPECT_TRUE(IsSystemProgramFolder(installed));
        EXPECT_EQ(SettingsPathFor(installed), config / "ondrel" / "Level.dat");
    }
    EXPECT_FALSE(std::filesystem::exists("/usr/bin/Program Data"));
    // A copy run from its own folder keeps its settings beside itself.
    for (const char* own : {"/usrlocal/bin", "/home/user/ondrel", "/tmp/usr/bin", "/"}) {
        SCOPED_TRACE(own);
        EXPECT_FALSE(IsSystemProgramFolder(own));
    }
}

TEST_F(SettingsFileTest, WithNowhereToWriteTheDefaultsRunAndNothingIsSaved) {
    const std::filesystem::path notAFolder = folder_.path() / "program";
    std::ofstream(notAFolder) << "x";
    // Neither a usable XDG_CONFIG_HOME (a file, or a relative name) nor any home folder.
    for (const char* xdgValue :
         {notAFolder.c_str(), "relative/config", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(xdgValue ? xdgValue : "(unset)");
        ScopedEnvironment xdg("XDG_CONFIG_HOME", xdgValue);
        ScopedEnvironment home("HOME", nullptr);
        const std::filesystem::path nowhere = SettingsPathFor(notAFolder);
        EXPECT_TRUE(nowhere.empty()) << nowhere;

        Settings s;
        InitSettings(s, nowhere, 1080);
        EXPECT_TRUE(TransferSettings(s, nowhere, TransferLoad));
        EXPECT_EQ(s.Mode, IDM_DECIBEL);
        EXPECT_FALSE(TransferSettings(s, nowhere, TransferSave));
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::temp_directory_path() / "ondrel"));
}

} // namespace
} // namespace ondrel
