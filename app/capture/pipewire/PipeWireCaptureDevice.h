#pragma once

// The capture device on PipeWire itself, with no PulseAudio service in between: a stream of
// PipeWire's own (pw_stream), recorded as 16-bit stereo at 22050 Hz, PipeWire converting from
// the graph's format in our process.
//
// It records the default source (the recording device) or what is playing: the monitor of the
// default sink, chosen and followed by the session manager as the default changes
// (stream.capture.sink). The stream is named as on the PulseAudio path, so mixers show it the
// same.
//
// Or it records one program's sound: a stream of ours linked to each playback stream
// (Stream/Output/Audio) whose program has the chosen name (application.name, else
// application.process.binary, else node.name), found in the registry as the program opens them
// and ended as it closes them; their sound is summed (StreamMixer.h). While none of them gives
// sound, silence is recorded, until the program holds the device at rest.
//
// The stream lives on the GUI thread's event loop: the program watches NotificationFd (PipeWire's
// main loop) and calls DispatchReady when it is readable, which takes what the stream recorded,
// gathers it into the queued buffers (BufferGatherer.h) and hands each filled one to the target.
// PipeWire runs the graph's side of the stream on a data thread of its own, which hands each
// period to the main loop; the program wakes once per period, about once per buffer.
//
// Open answers CaptureNoDriver where no PipeWire answers, or where the PipeWire that answers
// carries no sound (a desktop whose PipeWire serves only screen sharing, with PulseAudio for
// sound): the sound server's device then records through PulseAudio instead
// (SoundServerCaptureDevice.h). When the server goes away while recording, the device tries to
// reconnect every half second, without blocking the program.

#include "app/capture/CaptureDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace ondrel {

class PipeWireCaptureDevice : public CaptureDevice {
public:
    PipeWireCaptureDevice();
    ~PipeWireCaptureDevice() override;
    PipeWireCaptureDevice(const PipeWireCaptureDevice&) = delete;
    PipeWireCaptureDevice& operator=(const PipeWireCaptureDevice&) = delete;

    // Connects and opens the stream, corked until Start. CaptureOk; CaptureNoDriver (no
    // PipeWire, or one without sound); CaptureNoMemory; CaptureBadFormat (the stream's format
    // refused); CaptureErrorOther (the stream failed).
    int Open(CaptureTarget& target) override;
    void SelectSource(CaptureSource source) override { source_ = source; }
    void SelectProgram(std::string_view name) override { program_ = name; }
    PlayingPrograms ListPlayingPrograms() override;
    // The programs with a playback stream now, each name once, sorted; false where no PipeWire
    // answers.
    bool ListPrograms(std::vector<std::string>& names);
    void Prepare(CaptureHeader& header) override { header.prepared = true; }
    void AddBuffer(CaptureHeader& header) override;
    void Start() override;
    void Unprepare(CaptureHeader& header) override { header.prepared = false; }
    void Stop() override;
    void HoldSilence(bool hold) override;

    // Readable whenever the stream has something to do; the same file for the device's whole
    // life, -1 when PipeWire's loop could not be made.
    int NotificationFd() const;
    // Runs what the stream has to do, then hands every filled buffer to the target, in order.
    // GUI thread only; does nothing when called again from within the target.
    void DispatchReady();

    // How many times the stream was opened again after losing the server.
    int reconnects() const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
    CaptureSource source_ = CaptureSource::RecordingDevice;
    std::string program_;
    CaptureTarget* target_ = nullptr;
    bool dispatching_ = false;
};

} // namespace ondrel
