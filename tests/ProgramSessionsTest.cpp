#include "app/capture/ProgramSessions.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ondrel {
namespace {

// A browser playing from two child processes, a player whose session has a name, a game whose
// session names a resource, and the system sounds.
const std::vector<AudioSession> Sessions = {
    {0, "@%SystemRoot%\\System32\\AudioSrv.Dll,-202", "", true},
    {4120, "", "firefox.exe", false},
    {4188, "", "firefox.exe", false},
    {5000, "Music Player", "player.exe", false},
    {6100, "@%ProgramFiles%\\Game\\game.dll,-7", "game.exe", false},
    {7000, "", "", false}, // a process whose program could not be read
};
const std::vector<ProcessEntry> Processes = {
    {4, 0, "System"},
    {900, 4, "explorer.exe"},
    {4000, 900, "Firefox.exe"}, // the browser's main process, started by the desktop
    {4120, 4000, "firefox.exe"},
    {4188, 4000, "firefox.exe"},
    {5000, 900, "player.exe"},
    {6100, 6100, "game.exe"}, // its own parent: a reused id in the snapshot
};

TEST(ProgramSessions, TheMenuNamesEachProgramOnceByTheNameAUserKnows) {
    EXPECT_EQ(ProgramNamesOf(Sessions),
              (std::vector<std::string>{"Music Player", "firefox.exe", "game.exe"}));
    EXPECT_TRUE(ProgramNamesOf({}).empty());
}

TEST(ProgramSessions, TheProcessTreeRecordedIsTheProgramsTopmostProcess) {
    const struct {
        const char* name;
        uint32_t expected;
    } cases[] = {
        {"firefox.exe", 4000},  // up to the main process, whose tree holds both children
        {"Music Player", 5000}, // its parent runs another program
        {"game.exe", 6100},     // a loop in the snapshot ends the climb
        {"absent.exe", 0},      {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProgramProcessOf(c.name, Sessions, Processes), c.expected);
    }
    // A session whose process is not in the snapshot (it just ended) is its own root.
    EXPECT_EQ(ProgramProcessOf("firefox.exe", Sessions, {}), 4120u);
}

TEST(ProgramSessions, ActivationParametersAreLaidOutAsDocumented) {
    const ProcessLoopbackActivation params = ProcessLoopbackActivationFor(4000);
    unsigned char bytes[sizeof params];
    std::memcpy(bytes, &params, sizeof params);
    const unsigned char expected[12] = {1, 0, 0, 0, 0xA0, 0x0F, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0)
        << "type 1 (process loopback), process 4000, its tree included";
}

} // namespace
} // namespace ondrel
