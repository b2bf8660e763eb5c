#pragma once

// A capture device over a platform's packet stream (PacketStream; WASAPI on Windows), with the
// logic every such stream needs, free of the platform:
// - a capture thread reads the packets, converts them to the capture format (PacketConverter)
//   and gathers them into whole 2048-byte buffers, filling the buffers queued to it, oldest
//   first (sound that arrives while none is queued is dropped);
// - each filled buffer is announced through `notify` (called on the capture thread; the
//   Windows program posts a message to its window) and handed to the target on the GUI thread
//   by DispatchReady, in order;
// - the stream is read once per buffer period: a timer, not the stream's own signal, which
//   comes every engine period (10 ms, twice a buffer) where there is one;
// - when no packet has arrived for one buffer period (a loopback stream sends nothing while
//   nothing plays), silent buffers are made at the buffer rate until sound returns, so the
//   views fall back to rest; at rest the program holds the device (HoldSilence) and buffers of
//   pure silence, made up or read, are kept back, so nothing wakes the GUI thread until sound
//   comes (SilenceHold.h);
// - when the source's default endpoint changes, or the device goes away, the stream is opened
//   again on the new default at once, and every half second while that fails; silence is
//   delivered meanwhile;
// - one program's sound that cannot be recorded yet (the program plays nothing: CaptureWaiting)
//   counts as open: silence is delivered, and the stream is tried again every half second.
//
// The queues between the two threads are single-producer, single-consumer rings of atomics; a
// buffer is filled under a lock that only Stop contends for.

#include "app/capture/CaptureDevice.h"
#include "app/capture/HeaderRing.h"
#include "app/capture/PacketStream.h"
#include "app/capture/SilenceHold.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ondrel {

class PacketCaptureDevice : public CaptureDevice {
public:
    PacketCaptureDevice(std::unique_ptr<PacketStream> stream, std::function<void()> notify);
    ~PacketCaptureDevice() override;
    PacketCaptureDevice(const PacketCaptureDevice&) = delete;
    PacketCaptureDevice& operator=(const PacketCaptureDevice&) = delete;

    void SelectSource(CaptureSource source) override { source_ = source; }
    void SelectProgram(std::string_view name) override { stream_->SelectProgram(name); }
    // Opens the stream on the capture thread and waits for the answer: CaptureOk, the stream's
    // error, or CaptureBadFormat for a format the converter does not take.
    int Open(CaptureTarget& target) override;
    void Prepare(CaptureHeader& header) override { header.prepared = true; }
    void AddBuffer(CaptureHeader& header) override;
    void Start() override;
    void Unprepare(CaptureHeader& header) override { header.prepared = false; }
    void Stop() override;
    void HoldSilence(bool hold) override { hold_.Set(hold); }

    // Hands every filled buffer that is waiting to the target, in order. GUI thread only.
    void DispatchReady();

    // How many times the stream was opened again while recording.
    int reopens() const { return reopens_.load(); }

private:
    enum class Phase { Idle, Opening, Opened, Failed, Recording };

    void Run();
    // Opens the stream and prepares the conversion; the open's result.
    int OpenStream();
    // Reads what the stream holds, counting its frames; false when the stream was lost.
    bool ReadPackets(size_t& framesRead);
    void Append(const unsigned char* bytes, size_t count); // nullptr: silence
    void Deliver();

    std::unique_ptr<PacketStream> stream_;
    std::function<void()> notify_;
    CaptureSource source_ = CaptureSource::RecordingDevice;
    CaptureTarget* target_ = nullptr;
    std::thread thread_;

    std::mutex mutex_; // the phase, stopping, and a buffer being filled
    std::condition_variable changed_;
    Phase phase_ = Phase::Idle;
    int openResult_ = CaptureOk;
    bool stopping_ = false;

    HeaderRing queued_; // GUI thread to capture thread
    HeaderRing filled_; // capture thread to GUI thread
    SilenceHold hold_;
    std::atomic<int> reopens_{0};

    // Capture thread only.
    PacketConverter converter_;
    std::vector<unsigned char> converted_;
    size_t sliceFrames_ = 0; // the most input frames converted at once
    unsigned char chunk_[CaptureBufferBytes] = {};
    size_t chunkFilled_ = 0;
};

} // namespace ondrel
