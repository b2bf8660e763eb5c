#pragma once

// The packet stream of the Windows audio engine (WASAPI, shared mode), for what is playing: the
// default output (console role) recorded in loopback. The engine is asked for the capture
// format itself (16-bit stereo at 22050 Hz, with its own default-quality sample-rate
// conversion); where it refuses, its mix format is taken and PacketCaptureDevice converts it.
//
// Loopback streams are read on a timer (Windows before 10 cannot signal loopback packets);
// capture endpoints signal their packets with an event. A change of the default endpoint is
// reported by the engine's notifications (TakeDefaultChanged); a device that goes away makes
// Read report Lost.
//
// For one program's sound (CaptureSource::OneProgram) it records the process tree that plays the
// chosen program (ProgramSessions.h), found among the audio sessions of the active outputs, with
// a process loopback stream (Windows 10 build 20348 and later); while the program plays nothing,
// Open answers CaptureWaiting, and once its process ends, Read answers Lost, so that a program
// of the same name is looked for again.
//
// `nameContains` picks, instead of the default output, the capture endpoint whose name holds
// that text: how the tests record Wine's "Monitor of …" endpoints, which behave as a loopback
// would but are capture endpoints (Wine cannot record in loopback).
//
// Every call but Wakeup is made on the capture thread; COM is used there only.

#include "app/capture/PacketStream.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

struct IMMDeviceEnumerator;
struct IMMDevice;
struct IAudioClient;
struct IAudioCaptureClient;

namespace ondrel {

class WasapiPacketStream : public PacketStream {
public:
    explicit WasapiPacketStream(std::wstring nameContains = {});
    ~WasapiPacketStream() override;
    WasapiPacketStream(const WasapiPacketStream&) = delete;
    WasapiPacketStream& operator=(const WasapiPacketStream&) = delete;

    void SelectProgram(std::string_view name) override { program_ = name; }
    void BeginThread() override;
    void EndThread() override;
    int Open(CaptureSource source) override;
    PacketFormat Format() const override { return format_; }
    void Start() override;
    void Close() override;
    ReadResult Read(const unsigned char*& data, size_t& frames) override;
    void Release(size_t frames) override;
    void Wait(std::chrono::milliseconds timeout) override;
    void Wakeup() override;
    bool TakeDefaultChanged() override { return defaultChanged_.exchange(false); }

    // The waveform-audio style code for a failed WASAPI call.
    static int CodeForResult(HRESULT result);

    // The names of the programs with an audio session on an active output now (ProgramNamesOf);
    // false when the engine could not be asked. On any thread.
    static bool ListProgramNames(std::vector<std::string>& names);

private:
    class Notifications;

    bool loopback() const { return nameContains_.empty(); }
    // Whether the engine signals packets with an event (capture endpoints, process loopback).
    bool eventDriven() const { return !loopback() || target_ != nullptr; }
    // Opens the process loopback of the chosen program's process tree.
    int OpenProgram();
    IMMDevice* FindEndpoint(HRESULT& result);
    // Initializes `client_` for the capture format, or else for the engine's mix format.
    HRESULT Initialize(IMMDevice* device);

    std::wstring nameContains_;
    std::string program_;
    HANDLE target_ = nullptr;  // the recorded program's process, while one is recorded
    HANDLE wake_ = nullptr;    // Wakeup, and a new default endpoint
    HANDLE packets_ = nullptr; // signalled by the engine for an event-driven stream
    bool comStarted_ = false;
    IMMDeviceEnumerator* enumerator_ = nullptr;
    Notifications* notifications_ = nullptr;
    IAudioClient* client_ = nullptr;
    IAudioCaptureClient* capture_ = nullptr;
    PacketFormat format_;
    std::atomic<bool> defaultChanged_{false};
};

} // namespace ondrel
