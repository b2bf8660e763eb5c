#include "app/capture/pulse/PulseCaptureDevice.h"

#include "app/capture/HeaderRing.h"
#include "app/capture/SilenceHold.h"
#include "app/capture/pulse/PulseLoop.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace ondrel {
namespace {

constexpr char ApplicationName[] = "Ondrel";
constexpr char StreamName[] = "Audio monitor input";
constexpr auto ReconnectInterval = std::chrono::milliseconds(500);
constexpr auto StopWait = std::chrono::seconds(2);
// After a whole buffer is handed on, the next one cannot be complete before its missing bytes
// have played: when the server sends small packets (PulseAudio sends them every 2-3 ms), the
// thread rests until then, and the packets that arrived meanwhile are read back to back instead
// of waking it one by one. Waking when the buffer can first be complete, not earlier, leaves
// about one wake-up per buffer; the buffer still goes on as soon as its last packet is read (a
// wake-up that comes late finds more read at once, and the next rest is shorter by as much). A
// server that sends whole buffers (PipeWire) wakes it once per buffer anyway: no rest, which
// would only add a wake-up of its own.
constexpr auto BufferDuration = CaptureBufferPeriod;
constexpr auto ShortestRest = std::chrono::milliseconds(1);

} // namespace

// The pipe through which filled buffers reach the GUI thread. It outlives every opening of the
// device, so the GUI thread watches one file for the device's whole life.
struct PulseCaptureDevice::Notifier {
    int fds[2] = {-1, -1};
    Notifier() {
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            fds[0] = fds[1] = -1;
        }
    }
    ~Notifier() {
        for (int fd : fds) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
};

// Everything the capture thread touches, kept alive by the thread itself so that a thread
// that cannot be joined in time never outlives its state.
//
// The thread runs its own main loop (PulseLoop): the server's packets arrive in the read
// callback on this thread, are gathered into whole 2048-byte buffers and handed on, with no
// further thread in between.
struct PulseCaptureDevice::Shared {
    HeaderRing queued; // buffers queued by the GUI thread for the capture thread
    SilenceHold hold;  // silence kept back while the program is at rest

    std::mutex mutex; // orders filling a buffer and the main loop's life against Stop
    std::condition_variable wake;
    bool stopping = false;
    bool exited = false;
    std::atomic<int> reconnects{0};

    std::unique_ptr<PulseLoop> loop;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    bool failed = false; // the connection broke: reconnect

    // What is recorded. For what is playing: the default sink whose monitor the stream reads,
    // and whether the server named another default sink since (then the stream moves there).
    CaptureSource source = CaptureSource::RecordingDevice;
    std::string sink;
    bool retarget = false;

    unsigned char chunk[CaptureBufferBytes] = {};
    size_t filled = 0;
    bool delivered = false; // a buffer was handed on since the thread last rested
    size_t lastPacket = 0;  // bytes of the server's last packet

    std::shared_ptr<Notifier> notifier;
    std::thread thread;

    explicit Shared(std::shared_ptr<Notifier> pipe) : notifier(std::move(pipe)) {}
    ~Shared() { Disconnect(); }

    // A whole buffer of sound: into the oldest queued buffer, or lost if none is queued or it
    // is silence the program holds the device for.
    void Deliver() {
        std::lock_guard lock(mutex);
        if (stopping) {
            return;
        }
        if (hold.Keeps(chunk, sizeof chunk)) {
            delivered = true; // paced as a buffer handed on
            return;
        }
        CaptureHeader* header = queued.Pop();
        if (header == nullptr) {
            return;
        }
        const size_t bytes = std::min<size_t>(sizeof chunk, header->bufferLength);
        std::memcpy(header->data, chunk, bytes);
        header->bytesRecorded = static_cast<uint32_t>(bytes);
        [[maybe_unused]] const ssize_t written = write(notifier->fds[1], &header, sizeof header);
        hold.Delivered();
        delivered = true;
    }

    void Append(const unsigned char* data, size_t bytes) {
        while (bytes > 0) {
            const size_t step = std::min(bytes, sizeof chunk - filled);
            if (data != nullptr) {
                std::memcpy(chunk + filled, data, step);
                data += step;
            } else {
                std::memset(chunk + filled, 0, step); // a hole in the stream reads as silence
            }
            filled += step;
            bytes -= step;
            if (filled == sizeof chunk) {
                Deliver();
                filled = 0;
            }
        }
    }

    // `readable` is what the stream holds now: taken fragment by fragment, with no further
    // question to the stream (each libpulse call costs a system call of its own).
    static void OnRead(pa_stream* s, size_t readable, void* self) {
        auto& shared = *static_cast<Shared*>(self);
        while (readable > 0) {
            const void* data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) {
                break;
            }
            shared.lastPacket = bytes;
            shared.Append(static_cast<const unsigned char*>(data), bytes);
            pa_stream_drop(s);
            readable -= std::min(readable, bytes);
        }
    }

    static void OnContextState(pa_context* c, void* self) {
        const pa_context_state_t state = pa_context_get_state(c);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
            static_cast<Shared*>(self)->failed = true;
        }
    }

    static void OnStreamState(pa_stream* s, void* self) {
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
            static_cast<Shared*>(self)->failed = true;
        }
    }

    // Runs the main loop until `operation` is done; false when the connection broke first.
    bool Await(pa_operation* operation) {
        if (operation == nullptr) {
            return false;
        }
        bool done = true;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) || !loop->Iterate()) {
                done = false;
                break;
            }
        }
        pa_operation_unref(operation);
        return done;
    }

    static void OnServerInfo(pa_context*, const pa_server_info* info, void* name) {
        if (info != nullptr && info->default_sink_name != nullptr) {
            *static_cast<std::string*>(name) = info->default_sink_name;
        }
    }

    static void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* name) {
        if (eol == 0 && info != nullptr && info->monitor_source_name != nullptr) {
            *static_cast<std::string*>(name) = info->monitor_source_name;
        }
    }

    // The server's default sink and the name of its monitor source, as the server tells them;
    // 0 or the PulseAudio error (PA_ERR_NOENTITY when there is no default sink or it has no
    // monitor).
    int FindDefaultMonitor(std::string& monitor) {
        sink.clear();
        monitor.clear();
        if (!Await(pa_context_get_server_info(context, &Shared::OnServerInfo, &sink))) {
            return pa_context_errno(context) != 0 ? pa_context_errno(context) : PA_ERR_UNKNOWN;
        }
        if (sink.empty()) {
            return PA_ERR_NOENTITY;
        }
        if (!Await(pa_context_get_sink_info_by_name(context, sink.c_str(), &Shared::OnSinkInfo,
                                                    &monitor))) {
            return pa_context_errno(context) != 0 ? pa_context_errno(context) : PA_ERR_UNKNOWN;
        }
        return monitor.empty() ? PA_ERR_NOENTITY : 0;
    }

    // A change of the server's settings, the default sink among them: asks which sink is the
    // default now, without waiting for the answer.
    static void OnServerEvent(pa_context* c, pa_subscription_event_type_t type, uint32_t,
                              void* self) {
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER) {
            return;
        }
        pa_operation* operation = pa_context_get_server_info(c, &Shared::OnDefaultSinkNow, self);
        if (operation != nullptr) {
            pa_operation_unref(operation);
        }
    }

    static void OnDefaultSinkNow(pa_context*, const pa_server_info* info, void* self) {
        auto& shared = *static_cast<Shared*>(self);
        if (info != nullptr && info->default_sink_name != nullptr &&
            shared.sink != info->default_sink_name) {
            shared.retarget = true;
        }
    }

    // Connects to the server and opens the record stream, running the main loop on the
    // calling thread until both are ready. Returns 0 or the PulseAudio error. A corked stream
    // records nothing until it is uncorked: the open holds it so until recording starts, so
    // that the first buffers carry what is playing then, not what played since the open.
    int Connect(bool corked) {
        std::unique_ptr<PulseLoop> newLoop(new (std::nothrow) PulseLoop);
        if (newLoop == nullptr || !newLoop->valid()) {
            return PA_ERR_INTERNAL;
        }
        {
            std::lock_guard lock(mutex);
            loop = std::move(newLoop);
        }
        failed = false;
        filled = 0;
        context = pa_context_new(loop->api(), ApplicationName);
        if (context == nullptr) {
            Disconnect();
            return PA_ERR_INTERNAL;
        }
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
            const int error = pa_context_errno(context);
            Disconnect();
            return error;
        }
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY) {
                break;
            }
            if (!PA_CONTEXT_IS_GOOD(state) || !loop->Iterate()) {
                const int error = pa_context_errno(context);
                Disconnect();
                return error != 0 ? error : PA_ERR_CONNECTIONREFUSED;
            }
        }
        const pa_sample_spec format{PA_SAMPLE_S16LE, CaptureSampleRate, CaptureChannels};
        // What is playing: the monitor of the default sink, whose changes the server reports.
        std::string monitor;
        if (source == CaptureSource::WhatIsPlaying) {
            if (const int error = FindDefaultMonitor(monitor); error != 0) {
                Disconnect();
                return error;
            }
            pa_context_set_subscribe_callback(context, &Shared::OnServerEvent, this);
            pa_operation* subscribe =
                pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr);
            if (subscribe != nullptr) {
                pa_operation_unref(subscribe);
            }
        }
        retarget = false;
        stream = pa_stream_new(context, StreamName, &format, nullptr);
        if (stream == nullptr) {
            const int error = pa_context_errno(context);
            Disconnect();
            return error;
        }
        pa_stream_set_read_callback(stream, &Shared::OnRead, this);
        pa_buffer_attr attributes;
        attributes.maxlength = static_cast<uint32_t>(-1);
        attributes.tlength = static_cast<uint32_t>(-1);
        attributes.prebuf = static_cast<uint32_t>(-1);
        attributes.minreq = static_cast<uint32_t>(-1);
        attributes.fragsize = CaptureBufferBytes;
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | (corked ? PA_STREAM_START_CORKED : PA_STREAM_NOFLAGS));
        if (pa_stream_connect_record(stream, monitor.empty() ? nullptr : monitor.c_str(),
                                     &attributes, flags) < 0) {
            const int error = pa_context_errno(context);
            Disconnect();
            return error;
        }
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream);
            if (state == PA_STREAM_READY) {
                break;
            }
            if (!PA_STREAM_IS_GOOD(state) || !loop->Iterate()) {
                const int error = pa_context_errno(context);
                Disconnect();
                return error != 0 ? error : PA_ERR_UNKNOWN;
            }
        }
        pa_context_set_state_callback(context, &Shared::OnContextState, this);
        pa_stream_set_state_callback(stream, &Shared::OnStreamState, this);
        return 0;
    }

    void Disconnect() {
        if (stream != nullptr) {
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        if (context != nullptr) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        std::unique_ptr<PulseLoop> old;
        {
            std::lock_guard lock(mutex);
            old = std::move(loop);
        }
    }

    // Waits, unless stopped, until the buffer being filled can be complete, when the server
    // sends it in small packets.
    void Rest() {
        if (lastPacket >= sizeof chunk / 2) {
            return;
        }
        const auto missing = BufferDuration * static_cast<int64_t>(sizeof chunk - filled) /
                             static_cast<int64_t>(sizeof chunk);
        if (missing < ShortestRest) {
            return;
        }
        std::unique_lock lock(mutex);
        wake.wait_for(lock, missing, [this] { return stopping; });
    }

    void Run() {
        if (stream != nullptr) {
            pa_operation* uncork = pa_stream_cork(stream, 0, nullptr, nullptr);
            if (uncork != nullptr) {
                pa_operation_unref(uncork);
            }
        }
        for (;;) {
            {
                std::unique_lock lock(mutex);
                if (stopping) {
                    break;
                }
                // After a loss, a pause before trying again; a new default sink is
                // followed at once.
                if (loop == nullptr && !retarget) {
                    wake.wait_for(lock, ReconnectInterval, [this] { return stopping; });
                    if (stopping) {
                        break;
                    }
                }
            }
            if (loop == nullptr) {
                retarget = false;
                if (Connect(false) != 0) {
                    continue;
                }
                ++reconnects;
            }
            if (!loop->Iterate() || failed || retarget) {
                // The server went away (try again shortly), or the default sink changed.
                Disconnect();
            } else if (delivered) {
                delivered = false;
                Rest();
            }
        }
        Disconnect();
        std::lock_guard lock(mutex);
        exited = true;
        wake.notify_all();
    }
};

PulseCaptureDevice::PulseCaptureDevice()
    : notifier_(std::make_shared<Notifier>()), shared_(std::make_shared<Shared>(notifier_)) {}

PulseCaptureDevice::~PulseCaptureDevice() {
    Stop();
}

int PulseCaptureDevice::CodeForPulseError(int error) {
    switch (error) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_TIMEOUT:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_VERSION:
        return CaptureNoDriver;
    case PA_ERR_NOENTITY:
        return CaptureBadDeviceId;
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
    case PA_ERR_BUSY:
    case PA_ERR_EXIST:
        return CaptureAllocated;
    case PA_ERR_INVALID:
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_NOTIMPLEMENTED:
        return CaptureBadFormat;
    default:
        return CaptureErrorOther;
    }
}

int PulseCaptureDevice::Open(CaptureTarget& target) {
    if (target_ != nullptr) {
        return CaptureAllocated; // open already
    }
    if (shared_->stopping) {
        // Opened again after a stop: the old state may still belong to a thread that could
        // not be joined; this opening starts from state of its own.
        shared_ = std::make_shared<Shared>(notifier_);
    }
    Shared& s = *shared_;
    if (notifier_->fds[0] < 0) {
        return CaptureNoMemory;
    }
    s.source = source_;
    int error = 0;
    try {
        error = s.Connect(true);
    } catch (const std::bad_alloc&) {
        return CaptureNoMemory;
    }
    if (error != 0) {
        return CodeForPulseError(error);
    }
    target_ = &target;
    return CaptureOk;
}

void PulseCaptureDevice::AddBuffer(CaptureHeader& header) {
    if (target_ != nullptr) {
        shared_->queued.Push(&header);
    }
}

void PulseCaptureDevice::Start() {
    if (target_ == nullptr || shared_->thread.joinable()) {
        return;
    }
    std::shared_ptr<Shared> shared = shared_;
    shared_->thread = std::thread([shared] {
        pthread_setname_np(pthread_self(), "ondrel-capture"); // as tools like top show it
        shared->Run();
    });
}

void PulseCaptureDevice::Stop() {
    Shared& s = *shared_;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        // Whatever is still queued is the program's again.
        s.queued.Clear();
        if (s.loop != nullptr) {
            s.loop->Wakeup();
        }
    }
    s.wake.notify_all();
    if (s.thread.joinable()) {
        std::unique_lock lock(s.mutex);
        const bool exited = s.wake.wait_for(lock, StopWait, [&s] { return s.exited; });
        lock.unlock();
        if (exited) {
            s.thread.join();
        } else {
            s.thread.detach(); // blocked in the server; it holds its own state alive
        }
    }
    // Buffers handed back but not yet dispatched are not handed out any more.
    if (notifier_->fds[0] >= 0) {
        CaptureHeader* header = nullptr;
        while (read(notifier_->fds[0], &header, sizeof header) == sizeof header) {
        }
    }
    target_ = nullptr;
}

void PulseCaptureDevice::HoldSilence(bool hold) {
    shared_->hold.Set(hold);
}

int PulseCaptureDevice::NotificationFd() const {
    return notifier_->fds[0];
}

void PulseCaptureDevice::DispatchReady() {
    CaptureHeader* header = nullptr;
    while (target_ != nullptr && read(notifier_->fds[0], &header, sizeof header) == sizeof header) {
        shared_->hold.Dispatched();
        target_->OnCaptureBuffer(*this, *header);
    }
}

int PulseCaptureDevice::reconnects() const {
    return shared_->reconnects.load();
}

} // namespace ondrel
