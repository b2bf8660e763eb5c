/*
 * Turns the engine's audio sessions into the names a user picks a program by, and turns a picked
 * name back into the process whose tree gets recorded. ProgramNamesOf and ProgramProcessOf skip
 * the same sessions: the system sounds and those with process id 0. Both name a session through
 * ProgramNameOfSession, so any name the list offers is matched the same way later.
 * ProgramProcessOf then climbs the process snapshot from the session's process while the parent
 * has the same executable, compared without regard to ASCII letter case.
 */
#include "app/capture/ProgramSessions.h"

#include "settings/SettingsFile.h"

#include <algorithm>

namespace ondrel {
namespace {

// Windows names files without regard to letter case.
bool SameExecutable(const std::string& a, const std::string& b) {
    // The four-iterator form of std::equal is false when the lengths differ. Only 'A' to 'Z' are
    // folded; every other byte, UTF-8 included, must match exactly.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

} // namespace

std::string ProgramNameOfSession(const AudioSession& session) {
    std::string name = ProgramNameOf(session.displayName);
    if (name.empty() || name.front() == '@') {
        name = ProgramNameOf(session.executable);
    }
    return name;
}

std::vector<std::string> ProgramNamesOf(const std::vector<AudioSession>& sessions) {
    std::vector<std::string> names;
    for (const AudioSession& session : sessions) {
        if (session.system || session.processId == 0) {
            continue;
        }
        if (std::string name = ProgramNameOfSession(session); !name.empty()) {
            names.push_back(std::move(name));
        }
    }
    // std::unique drops only adjacent repeats, so the sort must come first; two sessions of one
    // program then leave a single name.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

uint32_t ProgramProcessOf(const std::string& name, const std::vector<AudioSession>& sessions,
                          const std::vector<ProcessEntry>& processes) {
    auto find = [&processes](uint32_t id) {
        return std::find_if(processes.begin(), processes.end(),
                            [id](const ProcessEntry& p) { return p.processId == id; });
    };
    if (name.empty()) {
        return 0; // a session whose program has no name is nobody's choice
    }
    for (const AudioSession& session : sessions) {
        // The first session in vector order that passes this filter and carries the name decides;
        // later sessions of the same program are not looked at.
        if (session.system || session.processId == 0 || ProgramNameOfSession(session) != name) {
            continue;
        }
        uint32_t chosen = session.processId;
        auto entry = find(chosen);
        // Up the tree while the parent runs the same program; the steps are bounded, since a
        // snapshot may hold a loop of reused process ids.
        for (size_t steps = 0; entry != processes.end() && steps < processes.size(); ++steps) {
            const auto parent = find(entry->parentId);
            // The climb stops when the parent is missing from the snapshot, when the entry lists
            // itself as its parent, or when the parent runs another executable. For example,
            // session process 500 "player.exe" with parent 400 "Player.exe", whose parent 300 is
            // "shell.exe", yields 400.
            if (parent == processes.end() || parent->processId == chosen ||
                !SameExecutable(parent->executable, entry->executable)) {
                break;
            }
            chosen = parent->processId;
            entry = parent;
        }
        return chosen;
    }
    return 0;
}

ProcessLoopbackActivation ProcessLoopbackActivationFor(uint32_t processId) {
    return ProcessLoopbackActivation{1, processId, 0};
}

} // namespace ondrel
