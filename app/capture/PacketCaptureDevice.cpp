/*
 * Runs a packet stream on its own capture thread and turns its packets into whole capture buffers
 * for the GUI thread. Open starts the thread, whose Run opens the stream and reports the outcome
 * through phase_ under mutex_ and changed_. Run then waits for Start or Stop before reading. In
 * the loop, ReadPackets converts each packet in slices, and Append gathers the bytes into chunk_.
 * Each full chunk goes through Deliver into the oldest queued header, which moves to filled_ and
 * is announced by notify_. DispatchReady, on the GUI thread, pops filled_ and hands the headers to
 * the target. Stop sets stopping_, wakes the stream, joins the thread and empties both rings.
 */
#include "app/capture/PacketCaptureDevice.h"

#include "app/capture/CaptureBuffers.h"

#include <algorithm>
#include <cstring>

namespace ondrel {
namespace {

using Clock = std::chrono::steady_clock;

// How often the stream is asked for packets: once per buffer. A stream that signals its
// packets (a recording stream; not the loopback, whose signal comes every engine period, twice
// a buffer, and only from Windows 10 on) ends the wait earlier.
constexpr auto PollInterval = std::chrono::ceil<std::chrono::milliseconds>(CaptureBufferPeriod);
// The wait between failed opens while the stream is closed. It is also the first delay for an open
// that answered CaptureWaiting, since retryAt starts at now plus this.
constexpr auto ReopenInterval = std::chrono::milliseconds(500);

} // namespace

PacketCaptureDevice::PacketCaptureDevice(std::unique_ptr<PacketStream> stream,
                                         std::function<void()> notify)
    : stream_(std::move(stream)), notify_(std::move(notify)) {}

PacketCaptureDevice::~PacketCaptureDevice() {
    // Run uses this object's members, so the thread is joined here and never outlives the object.
    Stop();
}

int PacketCaptureDevice::Open(CaptureTarget& target) {
    // A joinable thread means an earlier Open succeeded and no Stop has run yet, since a failed
    // Open joins its thread before returning.
    if (thread_.joinable()) {
        return CaptureAllocated; // open already
    }
    {
        std::lock_guard lock(mutex_);
        phase_ = Phase::Opening;
        stopping_ = false;
    }
    // The rings are emptied before the thread starts, while no other thread touches them, so
    // headers left from an earlier session are forgotten.
    queued_.Clear();
    filled_.Clear();
    hold_.Restart();
    // Run ends Phase::Opening with its verdict, and the wait below blocks the GUI thread until
    // then, so Open returns the stream's real result.
    thread_ = std::thread([this] { Run(); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return phase_ != Phase::Opening; });
    // A failed open has already sent the thread to its end. The result is copied out under the
    // lock, and the lock is released before the join.
    if (phase_ == Phase::Failed) {
        const int result = openResult_;
        lock.unlock();
        thread_.join();
        return result;
    }
    // target_ is set only after a successful open, and AddBuffer and DispatchReady do nothing
    // while it is null, so buffers added before Open or after Stop are ignored.
    target_ = &target;
    return CaptureOk;
}

void PacketCaptureDevice::AddBuffer(CaptureHeader& header) {
    if (target_ != nullptr) {
        queued_.Push(&header);
    }
}

void PacketCaptureDevice::Start() {
    std::lock_guard lock(mutex_);
    // Start only moves an opened device to recording; called before Open, after a failure or a
    // second time, it does nothing. The notify wakes Run, which waits for Recording or stopping_.
    if (phase_ == Phase::Opened) {
        phase_ = Phase::Recording;
        changed_.notify_all();
    }
}

void PacketCaptureDevice::Stop() {
    {
        std::lock_guard lock(mutex_);
        // stopping_ is broadcast so that Run leaves either its wait for Start or its wait while
        // the stream is closed. Wakeup ends a stream Wait, which holds no lock.
        stopping_ = true;
        changed_.notify_all();
    }
    stream_->Wakeup();
    if (thread_.joinable()) {
        thread_.join();
    }
    // Whatever was queued or filled but not dispatched is the program's again.
    queued_.Clear();
    filled_.Clear();
    target_ = nullptr;
    std::lock_guard lock(mutex_);
    // Phase returns to Idle only after the join, so the next Open starts from a known state.
    phase_ = Phase::Idle;
}

void PacketCaptureDevice::DispatchReady() {
    // target_ is checked again after each hand-off, so a target that stops the device inside
    // OnCaptureBuffer ends the loop.
    while (target_ != nullptr) {
        CaptureHeader* header = filled_.Pop();
        if (header == nullptr) {
            return;
        }
        // hold_ learns of each hand-off before the target sees the header.
        hold_.Dispatched();
        target_->OnCaptureBuffer(*this, *header);
    }
}

int PacketCaptureDevice::OpenStream() {
    const int result = stream_->Open(source_);
    if (result != CaptureOk) {
        return result;
    }
    const PacketFormat format = stream_->Format();
    // An unsupported rate or channel count closes the stream at once, so Run's failure and retry
    // paths need no Close of their own for this case.
    if (!format.IsSupported()) {
        stream_->Close();
        return CaptureBadFormat;
    }
    // Tables and buffers for this format, made here and not per packet: packets longer than a
    // second are converted a second at a time.
    converter_.Reset(format);
    // Example: at 48000 Hz a slice is 48000 frames, and converted_ gets OutputCapacity(48000) =
    // (22050 + 4) × 4 = 88216 bytes, one slice's output.
    sliceFrames_ = static_cast<size_t>(format.rate);
    converted_.resize(converter_.OutputCapacity(sliceFrames_));
    // A partial chunk from a stream closed earlier is dropped, so a reopened stream starts a fresh
    // buffer.
    chunkFilled_ = 0;
    return CaptureOk;
}

void PacketCaptureDevice::Deliver() {
    std::lock_guard lock(mutex_);
    // A chunk that hold_ keeps back, or one made after stopping_ was set, uses no header at all.
    if (stopping_ || hold_.Keeps(chunk_, sizeof chunk_)) {
        return;
    }
    CaptureHeader* header = queued_.Pop();
    if (header == nullptr) {
        return; // nothing queued: this sound is lost
    }
    // A header shorter than the chunk gets only its length, and bytesRecorded tells how much was
    // written.
    const size_t bytes = std::min<size_t>(sizeof chunk_, header->bufferLength);
    std::memcpy(header->data, chunk_, bytes);
    header->bytesRecorded = static_cast<uint32_t>(bytes);
    // filled_ is pushed before notify_, so the GUI thread, once woken, finds the header in
    // DispatchReady.
    filled_.Push(header);
    hold_.Delivered();
    notify_();
}

void PacketCaptureDevice::Append(const unsigned char* bytes, size_t count) {
    while (count > 0) {
        // Example with a 2048-byte chunk: 1500 bytes are held and 1000 arrive. 548 bytes complete
        // the chunk, which is delivered, and the other 452 start the next one.
        const size_t step = std::min(count, sizeof chunk_ - chunkFilled_);
        // A null pointer appends zeros, which is how silence reaches the chunk without a zeroed
        // source buffer.
        if (bytes != nullptr) {
            std::memcpy(chunk_ + chunkFilled_, bytes, step);
            bytes += step;
        } else {
            std::memset(chunk_ + chunkFilled_, 0, step);
        }
        chunkFilled_ += step;
        count -= step;
        if (chunkFilled_ == sizeof chunk_) {
            Deliver();
            // The chunk is reused even when Deliver found no header, so that sound is lost rather
            // than delayed.
            chunkFilled_ = 0;
        }
    }
}

bool PacketCaptureDevice::ReadPackets(size_t& framesRead) {
    framesRead = 0;
    for (;;) {
        const unsigned char* data = nullptr;
        size_t frames = 0;
        switch (stream_->Read(data, frames)) {
        case PacketStream::ReadResult::Empty:
            return true;
        case PacketStream::ReadResult::Lost:
            return false;
        case PacketStream::ReadResult::Packet:
            break;
        }
        // The packet is converted in slices of at most sliceFrames_ input frames because
        // converted_ was sized for one slice. A silent packet (null data) stays null through every
        // slice.
        const size_t frameBytes = converter_.format().BytesPerFrame();
        for (size_t done = 0; done < frames;) {
            const size_t slice = std::min(frames - done, sliceFrames_);
            const size_t bytes = converter_.Convert(
                data != nullptr ? data + done * frameBytes : nullptr, slice, converted_.data());
            Append(converted_.data(), bytes);
            done += slice;
        }
        // Release comes after the packet's data has been converted. It also comes before the next
        // Read, since it gives back the packet Read delivered last.
        stream_->Release(frames);
        framesRead += frames;
        // A zero-frame packet ends the loop, so a stream that keeps answering Packet with nothing
        // cannot hold the thread here.
        if (frames == 0) {
            return true; // an empty packet: nothing more now
        }
    }
}

void PacketCaptureDevice::Run() {
    // BeginThread comes first and EndThread comes on every way out, because every stream call must
    // happen between them.
    stream_->BeginThread();
    const int result = OpenStream();
    // CaptureWaiting counts as opened: Run reports Opened, then runs with the stream closed and
    // tries it again once ReopenInterval has passed.
    const bool waiting = result == CaptureWaiting;
    {
        std::unique_lock lock(mutex_);
        openResult_ = result;
        phase_ = result == CaptureOk || waiting ? Phase::Opened : Phase::Failed;
        changed_.notify_all();
        if (phase_ == Phase::Failed) {
            lock.unlock();
            stream_->EndThread();
            return;
        }
        // The thread waits here until Start or Stop. A stop in this state ends the thread without
        // starting the stream.
        changed_.wait(lock, [this] { return stopping_ || phase_ == Phase::Recording; });
        if (stopping_) {
            lock.unlock();
            stream_->Close();
            stream_->EndThread();
            return;
        }
    }
    bool open = !waiting;
    if (open) {
        stream_->Start();
    }
    Clock::time_point retryAt = Clock::now() + ReopenInterval;
    // silenceDue is the time by which sound must arrive; each read that returns frames pushes it
    // one buffer period further.
    Clock::time_point silenceDue = Clock::now() + CaptureBufferPeriod;
    for (;;) {
        if (open) {
            // While closed there is no stream to wait on, so the condition variable gives the same
            // poll interval and still wakes at once on Stop.
            stream_->Wait(PollInterval);
        } else {
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, PollInterval, [this] { return stopping_; });
        }
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                break;
            }
        }
        // A default change closes the stream and sets retryAt to now, so the reopen below happens
        // in this same turn.
        if (open && stream_->TakeDefaultChanged()) {
            stream_->Close(); // another output is the default now: follow it at once
            open = false;
            retryAt = Clock::now();
        }
        if (!open && Clock::now() >= retryAt) {
            // A failed reopen, CaptureWaiting included, waits ReopenInterval before the next try.
            // reopens_ counts only the opens that returned CaptureOk.
            if (OpenStream() == CaptureOk) {
                stream_->Start();
                open = true;
                ++reopens_;
            } else {
                retryAt = Clock::now() + ReopenInterval;
            }
        }
        if (open) {
            size_t frames = 0;
            if (!ReadPackets(frames)) {
                stream_->Close(); // the device went away: a new default, or a retry later
                open = false;
                retryAt = Clock::now();
            } else if (frames > 0) {
                silenceDue = Clock::now() + CaptureBufferPeriod;
            }
        }
        // No sound for a whole buffer period: silence at the buffer rate, until sound returns.
        for (const auto now = Clock::now(); now >= silenceDue; silenceDue += CaptureBufferPeriod) {
            // Each pass appends one whole chunk of zeros. Example: with a period of about 23.2 ms
            // (512 frames at 22050 Hz) and silenceDue 50 ms past, three chunks are made and
            // silenceDue ends about 19.6 ms ahead, keeping the rate even.
            Append(nullptr, sizeof chunk_);
        }
    }
    // Only a stream that is still open is closed here; the paths that left it closed have already
    // called Close.
    if (open) {
        stream_->Close();
    }
    stream_->EndThread();
}

} // namespace ondrel
