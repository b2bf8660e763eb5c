#pragma once

// What the program needs of a platform's packet-based audio capture (WASAPI on Windows), kept
// free of the platform's types so that the logic around it (PacketCaptureDevice) runs in tests
// against a scripted stream.
//
// Every call is made on the capture thread, between BeginThread and EndThread. A stream is
// opened on the current default endpoint of a source, started, read packet by packet, and
// closed; it may be opened again after a close, or when its device went away.

#include "app/capture/PacketConverter.h"

#include <chrono>
#include <cstddef>
#include <string_view>

namespace ondrel {

// What Open answers for one program's sound while that program plays nothing: the device counts
// as open, records silence, and tries again every half second.
inline constexpr int CaptureWaiting = 1001;

class PacketStream {
public:
    enum class ReadResult {
        Packet, // a packet: `data` (nullptr when the engine marks it silent) and `frames`
        Empty,  // nothing waiting now
        Lost,   // the device went away or stopped working: close and open again
    };

    virtual ~PacketStream() = default;

    // The thread's set-up and tear-down for the platform (COM on Windows).
    virtual void BeginThread() {}
    virtual void EndThread() {}

    // The program recorded with CaptureSource::OneProgram; before the capture thread starts.
    virtual void SelectProgram(std::string_view name) { (void)name; }
    // Opens the stream on the current default endpoint of `source` (or on the chosen program's
    // sound): CaptureOk, CaptureWaiting, or an error code of CaptureDevice::Open.
    virtual int Open(CaptureSource source) = 0;
    // The format of the packets Read delivers; valid after a successful Open.
    virtual PacketFormat Format() const = 0;
    virtual void Start() = 0;
    virtual void Close() = 0;

    virtual ReadResult Read(const unsigned char*& data, size_t& frames) = 0;
    // Gives back the packet Read delivered last.
    virtual void Release(size_t frames) = 0;

    // Waits until a packet may be waiting, `timeout` has passed, or Wakeup was called.
    virtual void Wait(std::chrono::milliseconds timeout) = 0;
    // Ends a Wait; from any thread.
    virtual void Wakeup() = 0;
    // True, once, after the source's default endpoint changed (the user picked another output).
    virtual bool TakeDefaultChanged() = 0;
};

} // namespace ondrel
