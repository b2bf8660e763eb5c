#pragma once

// A private sound server for a test, speaking the PulseAudio protocol: PulseAudio itself, or
// PipeWire with its PulseAudio service (and WirePlumber, on a private session bus). Either has
// its own runtime, state and home folders, a null sink "ondrel_test" (22050 Hz, stereo) whose
// monitor is the default source, and a silent player that keeps the sink rendering in small
// blocks. Clients find it through PULSE_SERVER, which Start sets. Everything is stopped by
// process id.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ondrel::test {

enum class ServerKind { PulseAudio, PipeWire };

inline const char* NameOf(ServerKind kind) {
    return kind == ServerKind::PulseAudio ? "PulseAudio" : "PipeWire";
}

class SoundServer {
public:
    SoundServer(ServerKind kind, std::filesystem::path folder)
        : kind_(kind), folder_(std::move(folder)) {
        for (const char* sub : {"runtime", "state", "home", "config", "data"}) {
            std::filesystem::create_directories(folder_ / sub);
            std::filesystem::permissions(folder_ / sub, std::filesystem::perms::owner_all);
        }
        socket_ = kind_ == ServerKind::PulseAudio
                      ? (folder_ / "native").string()
                      : (folder_ / "runtime" / "pulse" / "native").string();
    }
    ~SoundServer() {
        Stop();
        End(bus_);
    }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    static bool Available(ServerKind kind) {
        return std::system(kind == ServerKind::PulseAudio
                               ? "command -v pulseaudio >/dev/null 2>&1"
                               : "command -v pipewire-pulse >/dev/null 2>&1 && "
                                 "command -v wireplumber >/dev/null 2>&1 && "
                                 "command -v dbus-daemon >/dev/null 2>&1") == 0;
    }

    // Starts the server (again, after Stop, on the same socket) with its sink; false if it
    // does not answer.
    bool Start() {
        setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
        // PipeWire's clients look for its socket here: the private PipeWire's, and for
        // PulseAudio a folder without one, so that no PipeWire of the machine's answers.
        setenv("PIPEWIRE_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
        const bool started = kind_ == ServerKind::PulseAudio ? StartPulseAudio() : StartPipeWire();
        if (started) {
            silence_ = Spawn(
                {"pacat", "--playback", "--device=ondrel_test", "--latency-msec=20", "/dev/zero"},
                false);
        }
        return started;
    }

    // Plays the raw S16LE stereo 22050 Hz file at `path` into `sink`; returns the player.
    pid_t Play(const std::string& path, const std::string& sink = "ondrel_test") {
        return Spawn({"pacat", "--playback", "--device=" + sink, "--format=s16le", "--rate=22050",
                      "--channels=2", "--latency-msec=20", path},
                     false);
    }

    // The same into the default sink, as a program that calls itself `program` (its
    // application.name).
    pid_t PlayAs(const std::string& program, const std::string& path) {
        return Spawn({"pacat", "--playback", "--client-name=" + program, "--format=s16le",
                      "--rate=22050", "--channels=2", "--latency-msec=20", path},
                     false);
    }

    // Adds another null sink like the first, once the server lists it.
    bool AddSink(const std::string& name) {
        const std::string load =
            "pactl load-module module-null-sink sink_name=" + name +
            " rate=22050 channels=2 sink_properties=device.description=" + name +
            " >/dev/null 2>&1";
        const std::string listed = "pactl list short sinks | grep -q '\\b" + name + "\\b'";
        if (std::system(load.c_str()) != 0 || !WaitFor(listed.c_str(), 100)) {
            return false;
        }
        // Its own silent player, so it renders in small blocks as the first one does.
        players_.push_back(Spawn(
            {"pacat", "--playback", "--device=" + name, "--latency-msec=20", "/dev/zero"}, false));
        const std::string running =
            "pactl list short sinks | grep '\\b" + name + "\\b' | grep -q RUNNING";
        return WaitFor(running.c_str(), 100);
    }

    // Makes `name` the default sink or source, as a user's sound settings would; false when
    // the server did not take it.
    static bool SetDefault(const char* kind, const std::string& name) {
        const std::string command =
            std::string("pactl set-default-") + kind + " " + name + " >/dev/null 2>&1";
        const std::string check =
            std::string("pactl get-default-") + kind + " 2>/dev/null | grep -qx " + name;
        return WaitFor(command.c_str(), 100) && WaitFor(check.c_str(), 100);
    }

    // Ends the server at once (SIGKILL, as a crash would), and its helpers.
    void Stop() {
        End(silence_);
        for (pid_t& player : players_) {
            End(player);
        }
        players_.clear();
        for (pid_t* pid : {&pulse_, &session_, &server_}) {
            if (*pid > 0) {
                kill(*pid, SIGKILL);
            }
            End(*pid);
        }
        std::error_code ignored;
        std::filesystem::remove(socket_, ignored);
        std::filesystem::remove(folder_ / "runtime" / "pipewire-0", ignored);
        std::filesystem::remove(folder_ / "runtime" / "pipewire-0.lock", ignored);
    }

    static void End(pid_t& pid) {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
            pid = -1;
        }
    }

private:
    static bool WaitFor(const char* command, int tries) {
        for (int i = 0; i < tries; ++i) {
            if (std::system(command) == 0) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    bool StartPulseAudio() {
        const std::filesystem::path script = folder_ / "server.pa";
        std::ofstream(script) << "load-module module-native-protocol-unix auth-anonymous=1 socket="
                              << socket_ << "\n"
                              << "load-module module-null-sink sink_name=ondrel_test rate=22050 "
                                 "channels=2\n"
                              << "set-default-sink ondrel_test\n"
                              << "set-default-source ondrel_test.monitor\n";
        server_ = Spawn({"pulseaudio", "-n", "-F", script.string(), "--daemonize=no",
                         "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
                         "--enable-memfd=no", "--disable-shm=yes", "--log-target=stderr",
                         "--log-level=0"},
                        true);
        return WaitFor("pactl info >/dev/null 2>&1", 100);
    }

    // PipeWire, then WirePlumber (which needs a session bus), then the PulseAudio service;
    // then the sink, once WirePlumber has seen it.
    bool StartPipeWire() {
        const std::string bus = "unix:path=" + (folder_ / "runtime" / "bus").string();
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
        if (bus_ <= 0) {
            bus_ = Spawn(
                {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus}, true);
            const std::string ready = "test -S " + (folder_ / "runtime" / "bus").string();
            if (!WaitFor(ready.c_str(), 100)) {
                return false;
            }
        }
        server_ = Spawn({"pipewire"}, true);
        const std::string ready = "test -S " + (folder_ / "runtime" / "pipewire-0").string();
        if (!WaitFor(ready.c_str(), 100)) {
            return false;
        }
        session_ = Spawn({"wireplumber"}, true);
        pulse_ = Spawn({"pipewire-pulse"}, true);
        if (!WaitFor("pactl info >/dev/null 2>&1", 100)) {
            return false;
        }
        if (std::system("pactl load-module module-null-sink sink_name=ondrel_test rate=22050 "
                        "channels=2 sink_properties=device.description=ondrel_test "
                        ">/dev/null 2>&1") != 0) {
            return false;
        }
        return WaitFor("pactl set-default-sink ondrel_test >/dev/null 2>&1", 100) &&
               WaitFor("pactl set-default-source ondrel_test.monitor >/dev/null 2>&1", 100);
    }

    pid_t Spawn(const std::vector<std::string>& arguments, bool server) {
        std::fflush(nullptr); // the child must not print what the test has buffered
        const pid_t pid = fork();
        if (pid == 0) {
            if (server) {
                setenv("XDG_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
                setenv("PULSE_STATE_PATH", (folder_ / "state").c_str(), 1);
                setenv("HOME", (folder_ / "home").c_str(), 1);
                setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
                setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);
                setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
                setenv("PIPEWIRE_LOG_SYSTEMD", "false", 1);
            }
            const std::string log = (folder_ / (server ? "server.log" : "player.log")).string();
            if (std::freopen(log.c_str(), "a", stderr) == nullptr ||
                std::freopen("/dev/null", "w", stdout) == nullptr) {
                _exit(127);
            }
            std::vector<char*> argv;
            for (const std::string& a : arguments) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    ServerKind kind_;
    std::filesystem::path folder_;
    std::string socket_;
    pid_t server_ = -1;  // pulseaudio, or pipewire
    pid_t session_ = -1; // wireplumber
    pid_t pulse_ = -1;   // pipewire-pulse
    pid_t bus_ = -1;     // the session bus WirePlumber needs
    pid_t silence_ = -1;
    std::vector<pid_t> players_; // the silent players of further sinks
};

} // namespace ondrel::test
