#pragma once

// A packet stream for tests: the test decides what each open returns, which packets arrive,
// and when the device is lost or the default endpoint changes; the stream records what the
// capture thread asked of it.

#include "app/capture/PacketStream.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace ondrel::test {

class ScriptedPacketStream : public PacketStream {
public:
    struct Packet {
        std::vector<unsigned char> bytes; // empty: a packet the engine marks silent
        size_t frames = 0;
    };

    // Test side (any thread).
    void Queue(Packet packet) {
        std::lock_guard lock(mutex_);
        packets_.push_back(std::move(packet));
        wake_.notify_all();
    }
    void Lose() {
        std::lock_guard lock(mutex_);
        lost_ = true;
        wake_.notify_all();
    }
    void ChangeDefault() {
        std::lock_guard lock(mutex_);
        defaultChanged_ = true;
        wake_.notify_all();
    }
    void SetOpenResult(int result) {
        std::lock_guard lock(mutex_);
        openResult_ = result;
    }
    void SetFormat(PacketFormat format) {
        std::lock_guard lock(mutex_);
        format_ = format;
    }
    int opens() {
        std::lock_guard lock(mutex_);
        return opens_;
    }
    int closes() {
        std::lock_guard lock(mutex_);
        return closes_;
    }
    // How often the capture thread waited for packets: its wake-ups while the stream is open.
    int waits() {
        std::lock_guard lock(mutex_);
        return waits_;
    }
    CaptureSource lastSource() {
        std::lock_guard lock(mutex_);
        return source_;
    }

    // PacketStream (the capture thread).
    int Open(CaptureSource source) override {
        std::lock_guard lock(mutex_);
        ++opens_;
        source_ = source;
        lost_ = false;
        return openResult_;
    }
    PacketFormat Format() const override {
        std::lock_guard lock(mutex_);
        return format_;
    }
    void Start() override {}
    void Close() override {
        std::lock_guard lock(mutex_);
        ++closes_;
    }
    ReadResult Read(const unsigned char*& data, size_t& frames) override {
        std::lock_guard lock(mutex_);
        if (lost_) {
            return ReadResult::Lost;
        }
        if (packets_.empty()) {
            return ReadResult::Empty;
        }
        current_ = std::move(packets_.front());
        packets_.pop_front();
        data = current_.bytes.empty() ? nullptr : current_.bytes.data();
        frames = current_.frames;
        return ReadResult::Packet;
    }
    void Release(size_t) override {}
    void Wait(std::chrono::milliseconds timeout) override {
        std::unique_lock lock(mutex_);
        ++waits_;
        wake_.wait_for(lock, timeout,
                       [this] { return woken_ || lost_ || defaultChanged_ || !packets_.empty(); });
        woken_ = false;
    }
    void Wakeup() override {
        std::lock_guard lock(mutex_);
        woken_ = true;
        wake_.notify_all();
    }
    bool TakeDefaultChanged() override {
        std::lock_guard lock(mutex_);
        const bool changed = defaultChanged_;
        defaultChanged_ = false;
        return changed;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Packet> packets_;
    Packet current_;
    PacketFormat format_;
    CaptureSource source_ = CaptureSource::RecordingDevice;
    int openResult_ = CaptureOk;
    int opens_ = 0;
    int closes_ = 0;
    int waits_ = 0;
    bool lost_ = false;
    bool defaultChanged_ = false;
    bool woken_ = false;
};

} // namespace ondrel::test
