#pragma once

// One program's sound on Windows, the part free of the platform: which programs the audio
// engine's sessions name, which process tree records a chosen one, and the activation
// parameters of a process loopback stream. The capture stream (win32/WasapiPacketStream) asks
// the engine and the system for the facts and decides with these functions, which the tests
// drive with scripted sessions and processes.

#include <cstdint>
#include <string>
#include <vector>

namespace ondrel {

// One audio session of the engine's default output, as the engine describes it.
struct AudioSession {
    uint32_t processId = 0;
    std::string displayName; // the name the program gave its session (UTF-8), often empty
    std::string executable;  // the file name of the process's program, "player.exe"
    bool system = false;     // the system sounds' session
};

// One running process, from the system's snapshot.
struct ProcessEntry {
    uint32_t processId = 0;
    uint32_t parentId = 0;
    std::string executable; // the file name of its program
};

// The name a user knows a session's program by: the name the program gave its session, unless
// it is none or an unresolved resource reference ("@%SystemRoot%\..."), else the executable's.
std::string ProgramNameOfSession(const AudioSession& session);

// The programs the sessions name, each once, sorted; the system sounds left out.
std::vector<std::string> ProgramNamesOf(const std::vector<AudioSession>& sessions);

// The process whose tree plays the program named `name`: a process of a session of that name,
// and then its ancestors as long as they run the same executable (a browser plays from a child
// process of its main one; the main one's tree holds all of its sound). 0 when no session has
// that name.
uint32_t ProgramProcessOf(const std::string& name, const std::vector<AudioSession>& sessions,
                          const std::vector<ProcessEntry>& processes);

// AUDIOCLIENT_ACTIVATION_PARAMS for a process loopback (Windows 10 build 20348 and later), laid
// out as documented: the activation type, then AUDIOCLIENT_PROCESS_LOOPBACK_PARAMS (the target
// process and whether its tree is included or left out).
struct ProcessLoopbackActivation {
    uint32_t activationType = 0; // AUDIOCLIENT_ACTIVATION_TYPE_PROCESS_LOOPBACK: 1
    uint32_t targetProcessId = 0;
    uint32_t processLoopbackMode = 0; // PROCESS_LOOPBACK_MODE_INCLUDE_TARGET_PROCESS_TREE: 0
};
static_assert(sizeof(ProcessLoopbackActivation) == 12);

// The parameters that record the sound of process `processId` and every process it started.
ProcessLoopbackActivation ProcessLoopbackActivationFor(uint32_t processId);

// The first Windows build that records one process tree's sound.
inline constexpr uint32_t FirstProcessLoopbackBuild = 20348;

} // namespace ondrel
