#pragma once

// The capture device on the desktop's sound server, whichever it is: PipeWire natively where a
// PipeWire that carries the sound answers (every current major desktop), else PulseAudio (or
// any server that speaks its protocol). The choice is made at each Open, so a program started
// before its sound server, or on a desktop that changed servers, finds the right one.
//
// Both devices live as long as this one, so the program watches one file throughout:
// NotificationFd is readable whenever either device's is, and DispatchReady dispatches the one
// that is ready.

#include "app/capture/CaptureDevice.h"
#include "app/capture/pipewire/PipeWireCaptureDevice.h"
#include "app/capture/pulse/PulseCaptureDevice.h"

namespace ondrel {

class SoundServerCaptureDevice : public CaptureDevice {
public:
    enum class Servers {
        PipeWireFirst,  // natively where PipeWire carries the sound, else PulseAudio
        PulseAudioOnly, // PulseAudio's protocol, whichever server speaks it
    };
    explicit SoundServerCaptureDevice(Servers servers = Servers::PipeWireFirst);
    ~SoundServerCaptureDevice() override;
    SoundServerCaptureDevice(const SoundServerCaptureDevice&) = delete;
    SoundServerCaptureDevice& operator=(const SoundServerCaptureDevice&) = delete;

    void SelectSource(CaptureSource source) override;
    void SelectProgram(std::string_view name) override;
    PlayingPrograms ListPlayingPrograms() override;
    // PipeWire first; where it does not answer, or fails, PulseAudio, whose answer is then
    // the result.
    int Open(CaptureTarget& target) override;
    void Prepare(CaptureHeader& header) override { header.prepared = true; }
    void AddBuffer(CaptureHeader& header) override;
    void Start() override;
    void Unprepare(CaptureHeader& header) override { header.prepared = false; }
    void Stop() override;
    void HoldSilence(bool hold) override;

    int NotificationFd() const { return watchFd_; }
    void DispatchReady();

    // Whether the open device records through PipeWire natively.
    bool native() const { return open_ == &pipewire_; }
    int reconnects() const;

private:
    PipeWireCaptureDevice pipewire_;
    PulseCaptureDevice pulse_;
    Servers servers_;
    CaptureDevice* open_ = nullptr;
    int watchFd_ = -1;
};

} // namespace ondrel
