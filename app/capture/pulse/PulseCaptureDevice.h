#pragma once

// The capture device on the desktop's sound server (PulseAudio, or PipeWire's PulseAudio
// service): the server's default source, recorded as 16-bit stereo at 22050 Hz.
//
// A capture thread reads the stream 2048 bytes at a time and fills the buffers queued to it,
// oldest first; sound that arrives while no buffer is queued is dropped. Each filled buffer
// is handed back through a pipe, so the GUI thread learns of it from NotificationFd and hands
// it to the target in DispatchReady, in order. The queue between the two threads is a
// single-producer, single-consumer ring of atomics (HeaderRing); nothing allocates per buffer.
// The capture thread fills a buffer under a lock that only Stop contends for, so that Stop
// never returns while a buffer is being written.
//
// It records either the server's default source (the recording device) or what is playing:
// the monitor source of the server's default sink, as the server names it. While recording
// what is playing it listens for the server's changes and moves to the new default sink's
// monitor as soon as another sink becomes the default. The stream keeps its name either way,
// so a mixer shows it and can move it by hand (until the default sink changes, or the server
// comes back after a loss: then it follows the default again).
//
// At rest the program may hold the device (HoldSilence): the capture thread then keeps back
// buffers that are all silence, so the GUI thread is not woken for frames that change nothing.
//
// When the server goes away while recording, the thread keeps trying to reconnect every
// half second; frames simply stop until a server is back.

#include "app/capture/CaptureDevice.h"

#include <memory>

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
    void Prepare(CaptureHeader& header) override { header.prepared = true; }
    void AddBuffer(CaptureHeader& header) override;
    void Start() override;
    void Unprepare(CaptureHeader& header) override { header.prepared = false; }
    void Stop() override;
    void HoldSilence(bool hold) override;

    // Readable whenever filled buffers wait to be handed back; -1 before Open succeeded.
    int NotificationFd() const;
    // Hands every filled buffer that is waiting to the target, in order. GUI thread only.
    void DispatchReady();

    // How many times the stream was opened again after losing the server.
    int reconnects() const;

    // The waveform-audio code for a PulseAudio error number.
    static int CodeForPulseError(int error);

private:
    struct Notifier;
    struct Shared;
    std::shared_ptr<Notifier> notifier_;
    std::shared_ptr<Shared> shared_;
    CaptureSource source_ = CaptureSource::RecordingDevice;
    CaptureTarget* target_ = nullptr;
};

} // namespace ondrel
