#pragma once

// The capture device on the desktop's sound server (PulseAudio, or PipeWire's PulseAudio
// service): the server's default source, recorded as 16-bit stereo at 22050 Hz.
//
// The connection runs on the GUI thread, inside its event loop: the program watches
// NotificationFd and calls DispatchReady when it is readable, which reads what the server sent,
// gathers it into whole 2048-byte buffers in the buffers queued, oldest first, and hands each
// filled one to the target, in order. There is no thread of the device's own and no hand-off:
// the program wakes once for each buffer (PulseLoop.h; a server that sends a buffer in small
// packets is read when the buffer can be complete). Nothing allocates per buffer.
//
// When the program was held up (a stall of a second, say), what arrived meanwhile is read at
// once and only the newest buffers are handed over: a queued buffer that was filled but not yet
// handed over takes newer sound in place of the oldest, so the views show current sound again
// at the next wake-up, not a backlog.
//
// It records either the server's default source (the recording device) or what is playing:
// the monitor source of the server's default sink, as the server names it. While recording
// what is playing it listens for the server's changes and moves to the new default sink's
// monitor as soon as another sink becomes the default. The stream keeps its name either way,
// so a mixer shows it and can move it by hand (until the default sink changes, or the server
// comes back after a loss: then it follows the default again).
//
// Or it records one program's sound: a record stream on the monitor of each playback stream
// (sink input) whose program has the chosen name (application.name, else
// application.process.binary, else the stream's name), found through the server's sink input
// events as the program opens them, ended as it closes them, their sound summed
// (StreamMixer.h). While none of them gives sound, silence is recorded, until the program holds
// the device at rest.
//
// At rest the program may hold the device (HoldSilence): buffers that are all silence are then
// kept back, so no frame is made for what would change nothing.
//
// When the server goes away while recording, the device tries to reconnect every half second,
// without blocking the program; frames simply stop until a server is back.

#include "app/capture/CaptureDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace ondrel {

class PulseCaptureDevice : public CaptureDevice {
public:
    PulseCaptureDevice();
    ~PulseCaptureDevice() override;
    PulseCaptureDevice(const PulseCaptureDevice&) = delete;
    PulseCaptureDevice& operator=(const PulseCaptureDevice&) = delete;

    // Connects to the server and opens the record stream; CaptureOk or the waveform-audio
    // code standing for the server's answer (no server: CaptureNoDriver; no such source:
    // CaptureBadDeviceId; busy or refused: CaptureAllocated; format refused:
    // CaptureBadFormat; out of memory: CaptureNoMemory; anything else: CaptureErrorOther).
    int Open(CaptureTarget& target) override;
    void SelectSource(CaptureSource source) override { source_ = source; }
    void SelectProgram(std::string_view name) override { program_ = name; }
    PlayingPrograms ListPlayingPrograms() override;
    // The programs with a playback stream now, each name once, sorted; false where no server
    // answers.
    bool ListPrograms(std::vector<std::string>& names);
    void Prepare(CaptureHeader& header) override { header.prepared = true; }
    void AddBuffer(CaptureHeader& header) override;
    void Start() override;
    void Unprepare(CaptureHeader& header) override { header.prepared = false; }
    void Stop() override;
    void HoldSilence(bool hold) override;

    // Readable whenever the connection has something to do; the same file for the device's
    // whole life, -1 when it could not be made.
    int NotificationFd() const;
    // Runs what the connection has to do, then hands every filled buffer to the target, in
    // order. GUI thread only; does nothing when called again from within the target.
    void DispatchReady();

    // How many times the stream was opened again after losing the server.
    int reconnects() const;

    // The waveform-audio code for a PulseAudio error number.
    static int CodeForPulseError(int error);

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
    CaptureSource source_ = CaptureSource::RecordingDevice;
    std::string program_;
    CaptureTarget* target_ = nullptr;
    bool dispatching_ = false;
};

} // namespace ondrel
