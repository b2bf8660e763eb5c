// The sound server's capture backend against a real, private server: PulseAudio, and PipeWire
// with its PulseAudio service.

#include "app/MainWindow.h"
#include "app/capture/CaptureBuffers.h"
#include "app/capture/linux/SoundServerCaptureDevice.h"
#include "app/capture/pulse/PulseCaptureDevice.h"
#include "dsp/ChannelAnalysis.h"
#include "settings/SettingsFile.h"

#include "ToneAnalyser.h"

#include "RecordingWindowSystem.h"
#include "SoundServer.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <poll.h>
#include <thread>
#include <vector>

namespace ondrel {
namespace {

using Clock = std::chrono::steady_clock;

using Analyser = test::ToneAnalyser;

// Runs the GUI side for `seconds`, or until `done` says so.
template <typename Done> void Pump(SoundServerCaptureDevice& device, double seconds, Done done) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end && !done()) {
        pollfd fd{device.NotificationFd(), POLLIN, 0};
        if (poll(&fd, 1, 50) > 0) {
            device.DispatchReady();
        }
    }
}

// A server, and the way to it: natively where it is PipeWire and the device may choose, else
// through PulseAudio's protocol.
struct ServerPath {
    test::ServerKind server;
    SoundServerCaptureDevice::Servers servers;
};

class PulseCaptureTest : public ::testing::TestWithParam<ServerPath> {
protected:
    void SetUp() override {
        if (!test::SoundServer::Available(GetParam().server)) {
            GTEST_SKIP() << test::NameOf(GetParam().server) << " is not installed";
        }
        old_ = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override {
        server.Stop();
        unsetenv("PULSE_SOURCE");
        old_.empty() ? unsetenv("PULSE_SERVER") : setenv("PULSE_SERVER", old_.c_str(), 1);
    }

    // A tone at bin k (k × 22050 / 512 Hz), half scale, on the left only, 20 s unless told.
    std::string Tone(int k, double seconds = 20) {
        const std::string path = (folder.path() / ("tone" + std::to_string(k) + ".raw")).string();
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < static_cast<int>(seconds * 22050); ++i) {
            const auto v = static_cast<int16_t>(16384 * std::sin(2 * M_PI * k * i / 512.0));
            const int16_t frame[2] = {v, 0};
            out.write(reinterpret_cast<const char*>(frame), sizeof frame);
        }
        return path;
    }

    test::TempFolder folder;
    test::SoundServer server{GetParam().server, folder.path() / "server"};
    // Whether the device is expected to record through PipeWire natively.
    bool Native() const {
        return GetParam().server == test::ServerKind::PipeWire &&
               GetParam().servers == SoundServerCaptureDevice::Servers::PipeWireFirst;
    }
    // Whether PipeWire lists a node that asks for the period `latency` (its node.latency).
    static bool StreamAsksFor(const std::string& latency) {
        const std::string command =
            "pw-dump 2>/dev/null | grep -q '\"node.latency\": \"" + latency + "\"'";
        return std::system(command.c_str()) == 0;
    }
    std::string old_;
};

TEST_P(PulseCaptureTest, RecordingStartsAtStartNotAtTheOpen) {
    // A tone plays between the open and the start, then silence: the first frames are silent.
    SoundServerCaptureDevice device{GetParam().servers};
    Analyser analyser;
    CaptureBuffers buffers;
    ASSERT_EQ(buffers.OpenCapture(device, analyser), CaptureOk);
    {
        // A second recording confirms the tone was really playing while the first one waited.
        SoundServerCaptureDevice monitor{GetParam().servers};
        Analyser heard;
        CaptureBuffers monitorBuffers;
        ASSERT_EQ(monitorBuffers.OpenCapture(monitor, heard), CaptureOk);
        monitor.Start();
        pid_t player = server.Play(Tone(40));
        // The waiting device is served meanwhile, as the program serves it (PipeWire's graph
        // waits for a client whose loop is not served).
        Pump(monitor, 10.0, [&] {
            device.DispatchReady();
            return heard.level > 10;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        test::SoundServer::End(player);
        monitorBuffers.FreeCaptureBuffers(monitor);
        ASSERT_GT(heard.level, 10) << "the tone never played";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    device.Start();
    Pump(device, 3.0, [&] { return analyser.frames >= 4; });
    buffers.FreeCaptureBuffers(device);
    ASSERT_GE(analyser.frames, 4);
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_LT(analyser.levels[frame], 1.0)
            << "frame " << frame << " carried sound from before the start";
    }
}

TEST_P(PulseCaptureTest, ToneReachesTheAnalysisAtItsBin) {
    SoundServerCaptureDevice device{GetParam().servers};
    Analyser analyser;
    CaptureBuffers buffers;
    ASSERT_EQ(buffers.OpenCapture(device, analyser), CaptureOk);
    device.Start();
    pid_t player = server.Play(Tone(40));
    // A sine transform puts a tone of sine phase at its bin and one of cosine phase into the
    // bins beside it; the phase of the recording against the blocks is the server's.
    EXPECT_EQ(device.native(), Native()) << "the sound server's own path was not chosen";
    auto atBin = [&] { return analyser.peak >= 39 && analyser.peak <= 41; };
    Pump(device, 8, [&] { return analyser.frames > 20 && atBin() && analyser.level > 30; });
    test::SoundServer::End(player);
    buffers.FreeCaptureBuffers(device);
    EXPECT_GT(analyser.frames, 20);
    EXPECT_TRUE(atBin()) << analyser.peak;
    EXPECT_GT(analyser.level, 30.0);
}

TEST_P(PulseCaptureTest, AfterAStallTheNewestSoundComesFirstNotABacklog) {
    SoundServerCaptureDevice device{GetParam().servers};
    Analyser analyser;
    CaptureBuffers buffers;
    ASSERT_EQ(buffers.OpenCapture(device, analyser), CaptureOk);
    device.Start();
    pid_t player = server.Play(Tone(40, 0.6));
    Pump(device, 8, [&] { return analyser.level > 30; });
    ASSERT_GT(analyser.level, 30.0) << "the tone was not heard";
    // The program is held up (a debugger, a swapped-out page) while the tone ends: what it
    // missed is old, and the first buffers it gets afterwards carry the silence of now.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int before = analyser.frames;
    Pump(device, 0.3, [] { return false; });
    test::SoundServer::End(player);
    buffers.FreeCaptureBuffers(device);
    ASSERT_GT(analyser.frames, before);
    EXPECT_LT(analyser.frames - before, 20) << "a backlog was handed over";
    for (int frame = before; frame < analyser.frames; ++frame) {
        EXPECT_LT(analyser.levels[static_cast<size_t>(frame)], 1.0)
            << "frame " << frame - before << " after the stall carried the old tone";
    }
}

TEST_P(PulseCaptureTest, WhatIsPlayingIsTheDefaultSinksMonitorAndFollowsItsChanges) {
    // The default source is the monitor of a sink nothing plays into; the tone plays into the
    // default sink.
    ASSERT_TRUE(server.AddSink("ondrel_other"));
    ASSERT_TRUE(test::SoundServer::SetDefault("source", "ondrel_other.monitor"));
    pid_t player = server.Play(Tone(10));
    auto heard = [](const Analyser& a) { return a.peak >= 9 && a.peak <= 11 && a.level > 30; };

    // The same device, reopened on each source in turn.
    SoundServerCaptureDevice device{GetParam().servers};
    for (CaptureSource source : {CaptureSource::RecordingDevice, CaptureSource::WhatIsPlaying,
                                 CaptureSource::RecordingDevice}) {
        SCOPED_TRACE(static_cast<int>(source));
        Analyser analyser;
        CaptureBuffers buffers;
        device.SelectSource(source);
        ASSERT_EQ(buffers.OpenCapture(device, analyser), CaptureOk);
        device.Start();
        const bool playing = source == CaptureSource::WhatIsPlaying;
        // A sink made a moment ago may take two seconds before its monitor delivers.
        Pump(device, playing ? 5.0 : 4.0, [&] { return playing && heard(analyser); });
        EXPECT_GT(analyser.frames, playing ? 0 : 20) << "case " << static_cast<int>(source);
        EXPECT_EQ(heard(analyser), playing)
            << "peak " << analyser.peak << ", level " << analyser.level;
        buffers.FreeCaptureBuffers(device);
    }

    // Recording what is playing, the user makes the other sink the default, where the tone
    // now plays: the program follows within two seconds.
    Analyser analyser;
    CaptureBuffers buffers;
    device.SelectSource(CaptureSource::WhatIsPlaying);
    ASSERT_EQ(buffers.OpenCapture(device, analyser), CaptureOk);
    device.Start();
    Pump(device, 5.0, [&] { return heard(analyser); });
    ASSERT_TRUE(heard(analyser));
    test::SoundServer::End(player);
    player = server.Play(Tone(10), "ondrel_other");
    Pump(device, 3.0, [&] { return analyser.level < 1.0; });
    ASSERT_LT(analyser.level, 1.0) << "the old default sink still sounds";
    ASSERT_TRUE(test::SoundServer::SetDefault("sink", "ondrel_other"));
    const auto changed = Clock::now();
    Pump(device, 4.0, [&] { return heard(analyser); });
    const double seconds = std::chrono::duration<double>(Clock::now() - changed).count();
    test::SoundServer::End(player);
    buffers.FreeCaptureBuffers(device);
    EXPECT_TRUE(heard(analyser)) << "still silent " << seconds << " s after the change";
    EXPECT_LT(seconds, 2.0);
    std::printf("followed the new default sink in %.2f s\n", seconds);
}

TEST_P(PulseCaptureTest, AWindowGoneWithoutItsDestructionLeavesNoCaptureIntoFreedBuffers) {
    // Start-up returns early when the options window cannot be made: the window's logic goes
    // before the device, as in main(). A capture thread still filling the freed buffers, or a
    // buffer still handed to the gone window, is a use after free (AddressSanitizer's build
    // reports it).
    const std::filesystem::path path = folder.path() / "Level.dat";
    Settings settings;
    InitSettings(settings, path, 1080);
    settings.Mode = IDM_SPECTRUM_DETAIL;
    SineWindowTable window;
    BuildSineWindowTable(window);
    SoundServerCaptureDevice device{GetParam().servers};
    test::RecordingWindowSystem system;
    pid_t player = server.Play(Tone(40));
    {
        MainWindow main(settings, path, window, device, system);
        system.window = &main;
        ASSERT_TRUE(main.OnCreate());
        Pump(device, 4.0, [&] { return system.framesPresented > 10; });
        EXPECT_GT(system.framesPresented, 10) << "no frames while the window lived";
    }
    const int paints = system.framesPresented;
    Pump(device, 0.5, [] { return false; });
    test::SoundServer::End(player);
    EXPECT_EQ(system.framesPresented, paints) << "a frame reached the window after it was gone";
}

// A device seen through: counts the buffers it hands to the program.
class CountingDevice : public CaptureDevice, public CaptureTarget {
public:
    explicit CountingDevice(CaptureDevice& device) : device_(device) {}
    void SelectSource(CaptureSource source) override { device_.SelectSource(source); }
    int Open(CaptureTarget& target) override {
        target_ = &target;
        return device_.Open(*this);
    }
    void Prepare(CaptureHeader& header) override { device_.Prepare(header); }
    void AddBuffer(CaptureHeader& header) override { device_.AddBuffer(header); }
    void Start() override { device_.Start(); }
    void Unprepare(CaptureHeader& header) override { device_.Unprepare(header); }
    void Stop() override { device_.Stop(); }
    void HoldSilence(bool hold) override { device_.HoldSilence(hold); }
    void OnCaptureBuffer(CaptureDevice&, CaptureHeader& header) override {
        ++buffers;
        target_->OnCaptureBuffer(*this, header);
    }
    int buffers = 0;

private:
    CaptureDevice& device_;
    CaptureTarget* target_ = nullptr;
};

// The whole chain, on the GUI thread alone: with sound, one wake-up per buffer (43 a second),
// whether the server sends whole buffers (PipeWire) or small packets (PulseAudio); once the
// window's frames settle in the server's silence, no buffer reaches the program, and the tone
// is handed over again, buffer after buffer.
TEST_P(PulseCaptureTest, OneWakeUpPerBufferAndNoBufferAtRestUntilSoundComes) {
    const std::filesystem::path path = folder.path() / "Level.dat";
    Settings settings;
    InitSettings(settings, path, 1080);
    settings.Mode = IDM_SCOPE;
    SineWindowTable window;
    BuildSineWindowTable(window);
    SoundServerCaptureDevice pulse{GetParam().servers};
    CountingDevice device(pulse);
    test::RecordingWindowSystem system;
    MainWindow main(settings, path, window, device, system);
    system.window = &main;
    ASSERT_TRUE(main.OnCreate());
    system.DeliverPosted();
    // The GUI side as the program runs it: the device dispatched, each presented frame painted.
    int wakeUps = 0;
    const auto run = [&](double seconds, auto done) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end && !done()) {
            pollfd fd{pulse.NotificationFd(), POLLIN, 0};
            if (poll(&fd, 1, 20) > 0) {
                ++wakeUps;
                const int presented = system.framesPresented;
                pulse.DispatchReady();
                if (system.framesPresented > presented) {
                    main.OnPaint();
                }
            }
        }
    };
    run(6.0, [&] { return system.framesPresented > 0; });
    ASSERT_GT(system.framesPresented, 0) << "no frames from the server";
    run(1.0, [] { return false; });
    wakeUps = 0;
    int buffers = device.buffers;
    run(2.0, [] { return false; });
    EXPECT_LE(device.buffers - buffers, 1) << "silence handed over at rest";
    EXPECT_LE(wakeUps, 2 * 54) << "more than one wake-up per buffer at rest";
    if (Native()) {
        // At rest the stream asks the graph for its longest period; with sound, for a buffer.
        EXPECT_TRUE(StreamAsksFor("8192/22050")) << "the stream's period at rest";
    }

    const int presented = system.framesPresented;
    pid_t player = server.Play(Tone(40));
    run(8.0, [&] { return system.framesPresented > presented; });
    EXPECT_GT(system.framesPresented, presented) << "the tone was not shown";
    wakeUps = 0;
    buffers = device.buffers;
    run(2.0, [] { return false; });
    test::SoundServer::End(player);
    // 43 buffers a second; a busy machine may find two at one wake-up.
    EXPECT_GE(device.buffers - buffers, 2 * 30) << "the tone's buffers were kept back";
    EXPECT_LE(wakeUps, (device.buffers - buffers) * 5 / 4 + 2) << "woken more than per buffer";
    if (Native()) {
        EXPECT_TRUE(StreamAsksFor("512/22050")) << "the stream's period with sound";
    }
    main.OnDestroy();
}

TEST_P(PulseCaptureTest, OneProgramsSoundOnlyAllOfItsStreamsAndAgainWhenItComesBack) {
    pid_t a = server.PlayAs("Player A", Tone(10));
    pid_t b = server.PlayAs("Player B", Tone(30));
    SoundServerCaptureDevice device{GetParam().servers};

    // The menu lists both players by name, as soon as the server knows them.
    auto listed = [&device] {
        const PlayingPrograms playing = device.ListPlayingPrograms();
        EXPECT_EQ(playing.support, ProgramSupport::Supported);
        const auto& names = playing.names;
        return std::count(names.begin(), names.end(), "Player A") == 1 &&
               std::count(names.begin(), names.end(), "Player B") == 1;
    };
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (!listed() && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(listed());

    Analyser analyser;
    CaptureBuffers buffers;
    device.SelectSource(CaptureSource::OneProgram);
    device.SelectProgram("Player A");
    ASSERT_EQ(buffers.OpenCapture(device, analyser), CaptureOk);
    EXPECT_EQ(device.native(), Native());
    device.Start();
    // A tone at bin k shows around it (the transform leaks a few percent a bin further): loud
    // there, while another tone's bins stay dark.
    auto near = [&analyser](size_t k) {
        return std::max({analyser.At(k - 1), analyser.At(k), analyser.At(k + 1)});
    };
    auto loud = [&near](size_t k) { return near(k) > 30; };
    auto dark = [&near](size_t k) { return near(k) < 6; };
    Pump(device, 4.0, [&] { return loud(10); });
    ASSERT_TRUE(loud(10)) << "Player A is not heard: " << near(10) << ", frames "
                          << analyser.frames;
    Pump(device, 0.5, [] { return false; });
    EXPECT_TRUE(loud(10));
    EXPECT_TRUE(dark(30)) << "Player B is heard: " << near(30);

    // A second stream of the same program: both of its tones, summed.
    pid_t a2 = server.PlayAs("Player A", Tone(50));
    Pump(device, 4.0, [&] { return loud(10) && loud(50); });
    EXPECT_TRUE(loud(10) && loud(50)) << near(10) << " " << near(50);
    EXPECT_TRUE(dark(30));

    // The program ends: the views fall silent (frames go on), and a third program that starts
    // meanwhile is not recorded.
    test::SoundServer::End(a);
    test::SoundServer::End(a2);
    pid_t c = server.PlayAs("Player C", Tone(20));
    Pump(device, 3.0, [&] { return dark(10) && dark(50); });
    EXPECT_TRUE(dark(10) && dark(50)) << near(10) << " " << near(50);
    const int before = analyser.frames;
    Pump(device, 1.0, [] { return false; });
    EXPECT_GT(analyser.frames - before, 10) << "no silence while the program plays nothing";
    EXPECT_TRUE(dark(20)) << "Player C is heard: " << near(20);
    EXPECT_TRUE(dark(30));

    // The program plays again, in a new stream: heard without a new choice.
    a = server.PlayAs("Player A", Tone(40));
    Pump(device, 4.0, [&] { return loud(40); });
    EXPECT_TRUE(loud(40)) << "Player A's new stream is not heard";
    EXPECT_TRUE(dark(20));
    buffers.FreeCaptureBuffers(device);
    for (pid_t* player : {&a, &b, &c}) {
        test::SoundServer::End(*player);
    }
}

TEST_P(PulseCaptureTest, OpenErrorsMapToTheDeviceCodes) {
    {
        // PulseAudio refuses a source it does not know; PipeWire records from the default one.
        setenv("PULSE_SOURCE", "no_such_source", 1);
        SoundServerCaptureDevice device{GetParam().servers};
        Analyser analyser;
        EXPECT_EQ(device.Open(analyser), GetParam().server == test::ServerKind::PulseAudio
                                             ? CaptureBadDeviceId
                                             : CaptureOk);
        unsetenv("PULSE_SOURCE");
    }
    server.Stop();
    SoundServerCaptureDevice device{GetParam().servers};
    Analyser analyser;
    EXPECT_EQ(device.Open(analyser), CaptureNoDriver);
    // The server's answers that cannot be provoked here, by their PulseAudio numbers.
    const std::pair<int, int> codes[] = {
        {1, CaptureAllocated},   // access
        {26, CaptureAllocated},  // busy
        {3, CaptureBadFormat},   // invalid argument
        {19, CaptureBadFormat},  // not supported
        {7, CaptureErrorOther},  // protocol
        {10, CaptureErrorOther}, // internal
    };
    for (auto [error, code] : codes) {
        EXPECT_EQ(PulseCaptureDevice::CodeForPulseError(error), code) << error;
    }
}

TEST_P(PulseCaptureTest, SurvivesTheServerGoingAwayAndResumesWhenItIsBack) {
    SoundServerCaptureDevice device{GetParam().servers};
    Analyser analyser;
    CaptureBuffers buffers;
    ASSERT_EQ(buffers.OpenCapture(device, analyser), CaptureOk);
    device.Start();
    Pump(device, 5, [&] { return analyser.frames > 5; });
    ASSERT_GT(analyser.frames, 5);

    server.Stop();
    Pump(device, 1, [] { return false; });
    const int during = analyser.frames;
    Pump(device, 0.5, [] { return false; });
    EXPECT_LE(analyser.frames - during, 1); // frames stop while there is no server

    ASSERT_TRUE(server.Start());
    const auto back = Clock::now();
    Pump(device, 6, [&] { return analyser.frames > during + 5; });
    const double seconds = std::chrono::duration<double>(Clock::now() - back).count();
    EXPECT_GT(analyser.frames, during + 5);
    EXPECT_GE(device.reconnects(), 1);
    EXPECT_LT(seconds, 4.0);
    buffers.FreeCaptureBuffers(device);
}

// PulseAudio (the device tries PipeWire first and falls back), PipeWire through its PulseAudio
// service, and PipeWire natively.
INSTANTIATE_TEST_SUITE_P(
    Servers, PulseCaptureTest,
    ::testing::Values(
        ServerPath{test::ServerKind::PulseAudio, SoundServerCaptureDevice::Servers::PipeWireFirst},
        ServerPath{test::ServerKind::PipeWire, SoundServerCaptureDevice::Servers::PulseAudioOnly},
        ServerPath{test::ServerKind::PipeWire, SoundServerCaptureDevice::Servers::PipeWireFirst}),
    [](const auto& path) {
        return std::string(test::NameOf(path.param.server)) +
               (path.param.server == test::ServerKind::PipeWire &&
                        path.param.servers == SoundServerCaptureDevice::Servers::PipeWireFirst
                    ? "Native"
                    : "");
    });

} // namespace
} // namespace ondrel
