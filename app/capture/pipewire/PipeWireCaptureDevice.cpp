#include "app/capture/pipewire/PipeWireCaptureDevice.h"

#include "app/capture/BufferGatherer.h"
#include "app/capture/StreamMixer.h"
#include "settings/SettingsFile.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <time.h>
#include <vector>

namespace ondrel {
namespace {

constexpr char ApplicationName[] = "Ondrel";
constexpr char StreamName[] = "Audio monitor input";
// The stream asks for the capture format itself, and PipeWire converts from the graph's rate in
// the stream: measured at rest against the graph's own rate as float converted by our
// PacketConverter on the data thread, PipeWire's conversion cost the data thread less (4.5
// against 5.8 ms a second at 48 kHz), so it stays PipeWire's.
// Asked of the graph: a period of one buffer. PipeWire rounds it to the graph's own quantum
// (1024 frames at 48 kHz, 21 ms), so the stream wakes the program about once per buffer.
constexpr char StreamLatency[] = "512/22050";
// Asked while the program holds the device at rest: as long a period as the graph allows (its
// largest quantum, 2048 frames at 48 kHz by default), so that with nothing else to set a
// shorter one the graph, and the stream's data thread with it, wakes half as often or less. A
// player that starts asks for its own shorter period, and the graph takes that at once; the
// first sound is at most one such period late, and the usual period comes back with it.
constexpr char RestLatency[] = "8192/22050";
constexpr int ReconnectMilliseconds = 500;
// How long Open waits for PipeWire's answers (the graph's contents, the stream made).
constexpr int OpenWaitMilliseconds = 2000;
// How long Open waits for the chosen program's streams to be recorded or refused.
constexpr int ProgramSettleMilliseconds = 1000;
constexpr uint64_t BufferMicroseconds = static_cast<uint64_t>(CaptureBufferPeriod.count());
// A program not dispatched for this long was held up: what the stream recorded meanwhile is old.
constexpr uint64_t StallMicroseconds = 4 * BufferMicroseconds;

uint64_t NowMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// While one program is recorded and none of its streams gives sound, silence is put in its place
// at this interval, so that the views fall silent (until the program holds the device at rest).
constexpr long QuietTickNanoseconds = 2 * BufferMicroseconds * 1000;

// The playback streams of the programs, by the media class PipeWire gives them.
constexpr char ProgramStreamClass[] = "Stream/Output/Audio";

// The name a user knows a playback stream's program by: the application's name, else its
// executable's, else the stream's own node name.
std::string ProgramNameOfNode(const spa_dict* props) {
    for (const char* key : {PW_KEY_APP_NAME, PW_KEY_APP_PROCESS_BINARY, PW_KEY_NODE_NAME}) {
        if (const char* value = spa_dict_lookup(props, key)) {
            std::string name = ProgramNameOf(value);
            if (!name.empty()) {
                return name;
            }
        }
    }
    return {};
}

bool IsProgramStream(const char* type, const spa_dict* props) {
    if (props == nullptr || std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0) {
        return false;
    }
    const char* mediaClass = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
    return mediaClass != nullptr && std::strcmp(mediaClass, ProgramStreamClass) == 0;
}

void InitPipeWireOnce() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

} // namespace

// PipeWire's main loop, which lives as long as the device, and one opening's context, core
// connection and stream. The callbacks only note what happened (a failure, a retry due); tearing
// down and connecting again happens after the loop's dispatch, in Settle.
struct PipeWireCaptureDevice::Connection {
    pw_loop* loop = nullptr;
    spa_source* retry = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener{};
    pw_stream* stream = nullptr;
    spa_hook streamListener{};
    bool restLatency = false; // the stream was given RestLatency

    CaptureSource source = CaptureSource::RecordingDevice;
    bool open = false;    // opened and not stopped: a loss is followed by reconnecting
    bool running = false; // started
    bool ready = false;   // the stream exists on the server
    bool broken = false;  // the connection or the stream failed
    bool formatRefused = false;
    bool retryDue = false;
    int readyCount = 0; // streams made ready since Open
    uint64_t lastDispatch = 0;

    // The graph's contents, asked once at Open: whether this PipeWire carries sound.
    int syncSeq = -1;
    bool synced = false;
    int audioNodes = 0;

    BufferGatherer buffers; // GUI thread

    // One program's sound: a stream of ours linked to each playback stream of the program,
    // found and followed through the registry as the program opens and closes them, their
    // sound summed on the data thread.
    enum SlotState : int { SlotFree, SlotJoining, SlotMixed, SlotLeaving };
    struct ProgramStream {
        Connection* owner = nullptr;
        uint32_t node = SPA_ID_INVALID; // the program's node; SPA_ID_INVALID when unused
        pw_stream* stream = nullptr;
        spa_hook listener{};
        bool recording = false; // linked to the program's stream and running
        bool refused = false;   // the session manager or the server would not link it
        // The stream's mixer slot: asked for and given up on the GUI thread, taken up by the
        // data thread at its next period, so that the mixer is only ever touched there.
        std::atomic<int> slot{SlotFree};
    };
    std::string program;
    pw_registry* programRegistry = nullptr;
    spa_hook programRegistryListener{};
    std::array<ProgramStream, StreamMixer::MaxStreams> programStreams;
    StreamMixer mixer; // data thread; the GUI thread's while no program stream exists
    spa_source* quietTimer = nullptr;
    uint64_t quietSeen = 0; // ringWritten at the last quiet tick
    int quietTicks = 0;     // quiet ticks in a row without a buffer

    // PipeWire's data thread to the GUI thread: whole buffers of sound in a ring, announced
    // through `filledEvent` once each, so the GUI thread wakes once per buffer whatever the
    // graph's period. The data thread gathers the sound of the periods in `staging`, and keeps
    // back a buffer of pure silence while the program holds the device.
    static constexpr size_t RingBuffers = 16; // 370 ms
    unsigned char ring[RingBuffers][CaptureBufferBytes] = {};
    std::atomic<uint64_t> ringWritten{0}; // buffers put in, by the data thread
    std::atomic<uint64_t> ringRead{0};    // buffers taken out, by the GUI thread
    std::atomic<bool> holdSilence{false};
    std::atomic<bool> recording{false}; // started: before, the periods are dropped
    spa_source* filledEvent = nullptr;
    unsigned char staging[CaptureBufferBytes] = {}; // data thread
    size_t staged = 0;                              // data thread, or while no stream runs

    Connection() {
        InitPipeWireOnce();
        loop = pw_loop_new(nullptr);
        if (loop != nullptr) {
            // The loop belongs to this thread for its whole life: PipeWire's data thread then
            // hands each period to it through the loop, never calling the stream's process on
            // its own thread (which it does for a loop no thread has entered).
            pw_loop_enter(loop);
            retry = pw_loop_add_timer(loop, &Connection::OnRetry, this);
            filledEvent = pw_loop_add_event(loop, &Connection::OnFilled, this);
            quietTimer = pw_loop_add_timer(loop, &Connection::OnQuiet, this);
        }
        for (ProgramStream& p : programStreams) {
            p.owner = this;
        }
    }

    ~Connection() {
        Close();
        if (loop != nullptr) {
            for (spa_source* event : {retry, filledEvent, quietTimer}) {
                if (event != nullptr) {
                    pw_loop_destroy_source(loop, event);
                }
            }
            pw_loop_leave(loop);
            pw_loop_destroy(loop);
        }
    }

    // One round of the loop: what is due now, or, with a timeout, what comes first within it.
    void Iterate(int timeoutMilliseconds) { pw_loop_iterate(loop, timeoutMilliseconds); }

    // Runs the loop until `done` or the time is up.
    template <typename Done> void Await(Done done, int milliseconds = OpenWaitMilliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done() && !broken) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return;
            }
            Iterate(static_cast<int>(left.count()));
        }
    }

    static void OnCoreDone(void* self, uint32_t id, int seq) {
        auto& c = *static_cast<Connection*>(self);
        if (id == PW_ID_CORE && seq == c.syncSeq) {
            c.synced = true;
        }
    }

    static void OnCoreError(void* self, uint32_t id, int, int, const char*) {
        if (id == PW_ID_CORE) {
            static_cast<Connection*>(self)->broken = true; // the server went away
        }
    }

    static void OnGlobal(void* self, uint32_t, uint32_t, const char* type, uint32_t,
                         const spa_dict* props) {
        if (props == nullptr || std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0) {
            return;
        }
        const char* mediaClass = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
        if (mediaClass != nullptr && std::strncmp(mediaClass, "Audio/", 6) == 0) {
            ++static_cast<Connection*>(self)->audioNodes;
        }
    }

    static void OnStreamState(void* self, pw_stream_state, pw_stream_state state,
                              const char* error) {
        auto& c = *static_cast<Connection*>(self);
        switch (state) {
        case PW_STREAM_STATE_PAUSED:
        case PW_STREAM_STATE_STREAMING:
            if (!c.ready) {
                c.ready = true;
                ++c.readyCount;
            }
            break;
        case PW_STREAM_STATE_ERROR:
            c.formatRefused = error != nullptr && std::strstr(error, "format") != nullptr;
            c.broken = true;
            break;
        case PW_STREAM_STATE_UNCONNECTED:
            if (c.ready) {
                c.broken = true;
            }
            break;
        default:
            break;
        }
    }

    // On PipeWire's data thread, once per period: the period's sound, gathered into whole
    // buffers. Only what is safe there: no lock, no allocation, one write to an eventfd.
    static void OnProcess(void* self) {
        auto& c = *static_cast<Connection*>(self);
        bool filled = false;
        const bool recording = c.recording.load(std::memory_order_acquire);
        while (pw_buffer* buffer = pw_stream_dequeue_buffer(c.stream)) {
            const spa_buffer* b = buffer->buffer;
            if (!recording) {
                c.staged = 0;
            } else if (b->n_datas > 0 && b->datas[0].data != nullptr &&
                       b->datas[0].chunk != nullptr) {
                const spa_data& data = b->datas[0];
                const uint32_t offset = std::min(data.chunk->offset, data.maxsize);
                const uint32_t size = std::min(data.chunk->size, data.maxsize - offset);
                filled =
                    c.Stage(static_cast<const unsigned char*>(data.data) + offset, size) || filled;
            }
            pw_stream_queue_buffer(c.stream, buffer);
        }
        if (filled) {
            pw_loop_signal_event(c.loop, c.filledEvent);
        }
    }

    // Data thread: true when a whole buffer went into the ring.
    bool Stage(const unsigned char* data, size_t bytes) {
        bool filled = false;
        while (bytes > 0) {
            const size_t step = std::min(bytes, sizeof staging - staged);
            std::memcpy(staging + staged, data, step);
            staged += step;
            data += step;
            bytes -= step;
            if (staged == sizeof staging) {
                staged = 0;
                filled = Commit() || filled;
            }
        }
        return filled;
    }

    bool Commit() {
        if (holdSilence.load(std::memory_order_acquire) &&
            std::all_of(staging, staging + sizeof staging,
                        [](unsigned char v) { return v == 0; })) {
            return false;
        }
        const uint64_t written = ringWritten.load(std::memory_order_relaxed);
        if (written - ringRead.load(std::memory_order_acquire) == RingBuffers) {
            return false; // the program is held up: this is lost, as with no buffer queued
        }
        std::memcpy(ring[written % RingBuffers], staging, sizeof staging);
        ringWritten.store(written + 1, std::memory_order_release);
        return true;
    }

    // GUI thread: the whole buffers in the ring, into the program's.
    static void OnFilled(void* self, uint64_t) {
        auto& c = *static_cast<Connection*>(self);
        const uint64_t written = c.ringWritten.load(std::memory_order_acquire);
        for (uint64_t read = c.ringRead.load(std::memory_order_relaxed); read != written; ++read) {
            c.buffers.Append(c.ring[read % RingBuffers], CaptureBufferBytes);
            c.ringRead.store(read + 1, std::memory_order_release);
        }
    }

    static void OnRetry(void* self, uint64_t) { static_cast<Connection*>(self)->retryDue = true; }

    // Data thread, at each period of a program stream: the slots asked for or given up.
    void TakeUpSlots() {
        for (size_t i = 0; i < programStreams.size(); ++i) {
            std::atomic<int>& slot = programStreams[i].slot;
            int state = slot.load(std::memory_order_acquire);
            if (state == SlotJoining) {
                mixer.JoinAt(static_cast<int>(i));
                slot.compare_exchange_strong(state, SlotMixed, std::memory_order_acq_rel);
                state = slot.load(std::memory_order_acquire);
            }
            if (state == SlotLeaving) {
                mixer.Leave(static_cast<int>(i));
                slot.compare_exchange_strong(state, SlotFree, std::memory_order_acq_rel);
            }
        }
    }

    // Data thread: a period of one of the program's streams, summed with the others'.
    static void OnProgramProcess(void* data) {
        auto& p = *static_cast<ProgramStream*>(data);
        Connection& c = *p.owner;
        c.TakeUpSlots();
        const int slot = static_cast<int>(&p - c.programStreams.data());
        bool filled = false;
        const bool recording = c.recording.load(std::memory_order_acquire);
        while (pw_buffer* buffer = pw_stream_dequeue_buffer(p.stream)) {
            const spa_buffer* b = buffer->buffer;
            if (recording && b->n_datas > 0 && b->datas[0].data != nullptr &&
                b->datas[0].chunk != nullptr) {
                const spa_data& d = b->datas[0];
                const uint32_t offset = std::min(d.chunk->offset, d.maxsize);
                const uint32_t size = std::min(d.chunk->size, d.maxsize - offset);
                c.mixer.Add(slot, static_cast<const unsigned char*>(d.data) + offset, size,
                            [&c, &filled](const unsigned char* mixed, size_t bytes) {
                                filled = c.Stage(mixed, bytes) || filled;
                            });
            }
            pw_stream_queue_buffer(p.stream, buffer);
        }
        if (filled) {
            pw_loop_signal_event(c.loop, c.filledEvent);
        }
    }

    // A node appeared: when it is a playback stream of the chosen program, a stream of ours
    // is linked to it (by its serial, which is never used again, unlike its id).
    static void OnProgramGlobal(void* self, uint32_t id, uint32_t, const char* type, uint32_t,
                                const spa_dict* props) {
        auto& c = *static_cast<Connection*>(self);
        if (IsProgramStream(type, props) && ProgramNameOfNode(props) == c.program) {
            const char* serial = spa_dict_lookup(props, PW_KEY_OBJECT_SERIAL);
            c.RecordProgramNode(id, serial != nullptr ? std::string(serial) : std::to_string(id));
        }
    }

    static void OnProgramGlobalRemove(void* self, uint32_t id) {
        auto& c = *static_cast<Connection*>(self);
        for (ProgramStream& p : c.programStreams) {
            if (p.node == id) {
                c.EndProgramStream(p);
            }
        }
    }

    void RecordProgramNode(uint32_t node, const std::string& target) {
        ProgramStream* free = nullptr;
        for (ProgramStream& p : programStreams) {
            if (p.node == node) {
                return; // recorded already
            }
            if (free == nullptr && p.node == SPA_ID_INVALID &&
                p.slot.load(std::memory_order_acquire) == SlotFree) {
                free = &p;
            }
        }
        if (free == nullptr) {
            return; // more streams than the mixer sums: the first ones are heard
        }
        pw_properties* properties = pw_properties_new(
            PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_NODE_LATENCY,
            StreamLatency, PW_KEY_APP_NAME, ApplicationName, PW_KEY_TARGET_OBJECT, target.c_str(),
            PW_KEY_NODE_DONT_RECONNECT, "true", nullptr);
        pw_stream* made = pw_stream_new(core, StreamName, properties);
        if (made == nullptr) {
            return;
        }
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = &Connection::OnProgramStreamState;
            e.process = &Connection::OnProgramProcess;
            return e;
        }();
        free->node = node;
        free->stream = made;
        free->recording = false;
        free->refused = false;
        free->slot.store(SlotJoining, std::memory_order_release);
        pw_stream_add_listener(made, &free->listener, &events, free);
        if (ConnectStream(made) != CaptureOk) {
            EndProgramStream(*free);
        }
    }

    static void OnProgramStreamState(void* data, pw_stream_state, pw_stream_state state,
                                     const char*) {
        auto& p = *static_cast<ProgramStream*>(data);
        if (state == PW_STREAM_STATE_STREAMING) {
            p.recording = true;
        } else if (state == PW_STREAM_STATE_ERROR) {
            p.refused = !p.recording;
        }
    }

    // Whether the program's streams playing at the connection are all either recorded or
    // refused (or there are none).
    bool ProgramsSettled() const {
        return std::all_of(
            programStreams.begin(), programStreams.end(),
            [](const ProgramStream& p) { return p.stream == nullptr || p.recording || p.refused; });
    }
    // Whether every stream of the program that was tried was refused.
    bool ProgramRefused() const {
        bool refused = false;
        for (const ProgramStream& p : programStreams) {
            if (p.recording) {
                return false;
            }
            refused = refused || p.refused;
        }
        return refused;
    }

    // GUI thread: the stream goes (its periods end with it), then its slot.
    void EndProgramStream(ProgramStream& p) {
        if (p.stream != nullptr) {
            spa_hook_remove(&p.listener);
            pw_stream_destroy(p.stream);
            p.stream = nullptr;
        }
        p.node = SPA_ID_INVALID;
        const bool others = std::any_of(programStreams.begin(), programStreams.end(),
                                        [](const ProgramStream& o) { return o.stream != nullptr; });
        if (others) {
            int state = p.slot.load(std::memory_order_acquire);
            while (state != SlotFree &&
                   !p.slot.compare_exchange_weak(state, SlotLeaving, std::memory_order_acq_rel)) {
            }
            return;
        }
        // No stream of the program is left, so nothing runs on the data thread for the mixer:
        // every slot is free again at once.
        mixer.Clear();
        for (ProgramStream& o : programStreams) {
            o.slot.store(SlotFree, std::memory_order_release);
        }
    }

    void EndProgramStreams() {
        for (ProgramStream& p : programStreams) {
            if (p.stream != nullptr) {
                EndProgramStream(p);
            }
        }
        if (programRegistry != nullptr) {
            spa_hook_remove(&programRegistryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(programRegistry));
            programRegistry = nullptr;
        }
    }

    // GUI thread, every two buffers while one program is recorded: when no buffer came from
    // the program for two ticks, silence takes its place (one tick without is no sign: the
    // graph's periods may be longer than a buffer).
    static void OnQuiet(void* self, uint64_t) {
        auto& c = *static_cast<Connection*>(self);
        const uint64_t written = c.ringWritten.load(std::memory_order_acquire);
        c.quietTicks = written == c.quietSeen ? c.quietTicks + 1 : 0;
        if (c.running && c.quietTicks >= 2 && !c.holdSilence.load()) {
            c.buffers.Append(nullptr, 2 * CaptureBufferBytes);
        }
        c.quietSeen = written;
    }

    // GUI thread: the stream's period for whether the program holds it at rest.
    void UpdateLatency() {
        const bool rest = holdSilence.load();
        if (stream == nullptr || rest == restLatency) {
            return;
        }
        const spa_dict_item item =
            SPA_DICT_ITEM_INIT(PW_KEY_NODE_LATENCY, rest ? RestLatency : StreamLatency);
        const spa_dict dict = SPA_DICT_INIT(&item, 1);
        pw_stream_update_properties(stream, &dict);
        restLatency = rest;
    }

    // The quiet ticks run while one program is recorded and the program is not at rest.
    void UpdateQuietTicks() {
        timespec interval{};
        if (open && running && source == CaptureSource::OneProgram && !holdSilence.load()) {
            interval.tv_nsec = QuietTickNanoseconds;
        }
        pw_loop_update_timer(loop, quietTimer, &interval, &interval, false);
    }

    void ScheduleRetry() {
        timespec after{};
        after.tv_nsec = ReconnectMilliseconds * 1000000L;
        pw_loop_update_timer(loop, retry, &after, nullptr, false);
    }

    // Connects to the server and makes the stream; with `check`, first asks the graph whether
    // it carries sound, and waits for the stream. CaptureOk or the device's code.
    int Connect(bool check) {
        broken = false;
        ready = false;
        formatRefused = false;
        lastDispatch = 0;
        staged = 0;
        if (context == nullptr) {
            context = pw_context_new(
                loop, pw_properties_new(PW_KEY_APP_NAME, ApplicationName, nullptr), 0);
            if (context == nullptr) {
                return CaptureNoMemory;
            }
        }
        core = pw_context_connect(context, nullptr, 0);
        if (core == nullptr) {
            return CaptureNoDriver;
        }
        static const pw_core_events coreEvents = [] {
            pw_core_events events{};
            events.version = PW_VERSION_CORE_EVENTS;
            events.done = &Connection::OnCoreDone;
            events.error = &Connection::OnCoreError;
            return events;
        }();
        pw_core_add_listener(core, &coreListener, &coreEvents, this);

        if (check) {
            pw_registry* registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
            if (registry == nullptr) {
                return CaptureNoMemory;
            }
            static const pw_registry_events registryEvents = [] {
                pw_registry_events events{};
                events.version = PW_VERSION_REGISTRY_EVENTS;
                events.global = &Connection::OnGlobal;
                return events;
            }();
            spa_hook registryListener{};
            audioNodes = 0;
            synced = false;
            pw_registry_add_listener(registry, &registryListener, &registryEvents, this);
            syncSeq = pw_core_sync(core, PW_ID_CORE, 0);
            Await([this] { return synced; });
            spa_hook_remove(&registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
            if (broken || !synced || audioNodes == 0) {
                return CaptureNoDriver;
            }
        }

        if (source == CaptureSource::OneProgram) {
            // The program's streams are found in the graph, now and as they come.
            programRegistry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
            if (programRegistry == nullptr) {
                return CaptureNoMemory;
            }
            static const pw_registry_events programEvents = [] {
                pw_registry_events events{};
                events.version = PW_VERSION_REGISTRY_EVENTS;
                events.global = &Connection::OnProgramGlobal;
                events.global_remove = &Connection::OnProgramGlobalRemove;
                return events;
            }();
            pw_registry_add_listener(programRegistry, &programRegistryListener, &programEvents,
                                     this);
            if (check) {
                // The program's streams playing now, each recorded or refused: a server that
                // does not record single streams is told now, not by silence. A second at most.
                synced = false;
                syncSeq = pw_core_sync(core, PW_ID_CORE, 0);
                Await([this] { return synced; });
                Await([this] { return ProgramsSettled(); }, ProgramSettleMilliseconds);
                if (!broken && ProgramRefused()) {
                    return CaptureNotSupported;
                }
            }
            ready = true;
            ++readyCount;
            return CaptureOk;
        }

        // A stream made again while the program holds the device at rest (the server came
        // back) rests too.
        restLatency = holdSilence.load();
        pw_properties* properties = pw_properties_new(
            PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_NODE_LATENCY,
            restLatency ? RestLatency : StreamLatency, PW_KEY_APP_NAME, ApplicationName, nullptr);
        if (properties != nullptr && source == CaptureSource::WhatIsPlaying) {
            pw_properties_set(properties, PW_KEY_STREAM_CAPTURE_SINK, "true");
        }
        stream = pw_stream_new(core, StreamName, properties);
        if (stream == nullptr) {
            return CaptureNoMemory;
        }
        static const pw_stream_events streamEvents = [] {
            pw_stream_events events{};
            events.version = PW_VERSION_STREAM_EVENTS;
            events.state_changed = &Connection::OnStreamState;
            events.process = &Connection::OnProcess;
            return events;
        }();
        pw_stream_add_listener(stream, &streamListener, &streamEvents, this);
        if (const int result = ConnectStream(stream); result != CaptureOk) {
            return result;
        }
        if (check) {
            Await([this] { return ready; });
            if (broken) {
                return formatRefused ? CaptureBadFormat : CaptureErrorOther;
            }
        }
        return CaptureOk;
    }

    // Connects a stream of ours for the capture format, linked by the session manager.
    // Until the program starts recording, the periods are dropped, so that the first buffers
    // carry what plays at the start, not what played since the open.
    static int ConnectStream(pw_stream* made) {
        spa_audio_info_raw format{};
        format.format = SPA_AUDIO_FORMAT_S16_LE;
        format.rate = CaptureSampleRate;
        format.channels = CaptureChannels;
        format.position[0] = SPA_AUDIO_CHANNEL_FL;
        format.position[1] = SPA_AUDIO_CHANNEL_FR;
        uint8_t space[512];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(space, sizeof space);
        const spa_pod* params[1] = {
            spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
        const auto flags = static_cast<pw_stream_flags>(
            PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
        const int result = pw_stream_connect(made, PW_DIRECTION_INPUT, PW_ID_ANY, flags, params, 1);
        if (result < 0) {
            return result == -EINVAL ? CaptureBadFormat : CaptureErrorOther;
        }
        return CaptureOk;
    }

    // The stream and the connection; the context too with `all` (its data thread ends).
    void Disconnect(bool all) {
        EndProgramStreams();
        if (stream != nullptr) {
            spa_hook_remove(&streamListener);
            pw_stream_destroy(stream);
            stream = nullptr;
        }
        if (core != nullptr) {
            spa_hook_remove(&coreListener);
            pw_core_disconnect(core);
            core = nullptr;
        }
        if (all && context != nullptr) {
            pw_context_destroy(context);
            context = nullptr;
        }
        ready = false;
    }

    void Close() {
        open = false;
        running = false;
        retryDue = false;
        if (retry != nullptr) {
            timespec never{};
            pw_loop_update_timer(loop, retry, &never, nullptr, false);
        }
        Disconnect(true);
        UpdateQuietTicks();
        quietSeen = 0;
        broken = false;
        buffers.Restart();
        ringRead.store(ringWritten.load());
        holdSilence.store(false);
        recording.store(false);
    }

    // The programs with a playback stream now, each name once, sorted; false where no
    // PipeWire answers. Runs the loop until the server has told everything (a few ms).
    bool ListPrograms(std::vector<std::string>& names) {
        if (context == nullptr) {
            context = pw_context_new(
                loop, pw_properties_new(PW_KEY_APP_NAME, ApplicationName, nullptr), 0);
            if (context == nullptr) {
                return false;
            }
        }
        pw_core* lister = pw_context_connect(context, nullptr, 0);
        if (lister == nullptr) {
            return false;
        }
        struct Listing {
            std::vector<std::string>* names;
            int seq = -1;
            bool done = false;
            bool failed = false;
        } listing{&names};
        static const pw_core_events coreEvents = [] {
            pw_core_events events{};
            events.version = PW_VERSION_CORE_EVENTS;
            events.done = [](void* data, uint32_t id, int seq) {
                auto& l = *static_cast<Listing*>(data);
                l.done = l.done || (id == PW_ID_CORE && seq == l.seq);
            };
            events.error = [](void* data, uint32_t id, int, int, const char*) {
                static_cast<Listing*>(data)->failed = id == PW_ID_CORE;
            };
            return events;
        }();
        static const pw_registry_events registryEvents = [] {
            pw_registry_events events{};
            events.version = PW_VERSION_REGISTRY_EVENTS;
            events.global = [](void* data, uint32_t, uint32_t, const char* type, uint32_t,
                               const spa_dict* props) {
                if (IsProgramStream(type, props)) {
                    if (std::string name = ProgramNameOfNode(props); !name.empty()) {
                        static_cast<Listing*>(data)->names->push_back(std::move(name));
                    }
                }
            };
            return events;
        }();
        spa_hook coreHook{};
        spa_hook registryHook{};
        pw_core_add_listener(lister, &coreHook, &coreEvents, &listing);
        pw_registry* registry = pw_core_get_registry(lister, PW_VERSION_REGISTRY, 0);
        if (registry != nullptr) {
            pw_registry_add_listener(registry, &registryHook, &registryEvents, &listing);
            listing.seq = pw_core_sync(lister, PW_ID_CORE, 0);
            const auto end =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(OpenWaitMilliseconds);
            while (!listing.done && !listing.failed && std::chrono::steady_clock::now() < end) {
                Iterate(50);
            }
            spa_hook_remove(&registryHook);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
        }
        spa_hook_remove(&coreHook);
        pw_core_disconnect(lister);
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return listing.done;
    }

    // Before a dispatch: after a stall, what the ring holds is old (it keeps what came first
    // and drops what comes while it is full): it is dropped, so that the views show the sound
    // of now at the next buffer, not a backlog.
    void NoteDispatch() {
        const uint64_t now = NowMicroseconds();
        if (ready && running && lastDispatch != 0 && now - lastDispatch > StallMicroseconds) {
            ringRead.store(ringWritten.load(std::memory_order_acquire), std::memory_order_release);
        }
        lastDispatch = now;
    }

    // What the callbacks of a dispatch asked for: after a loss, a pause before trying again.
    void Settle() {
        if (broken) {
            Disconnect(false);
            broken = false;
            if (open) {
                ScheduleRetry();
            }
        }
        if (retryDue) {
            retryDue = false;
            if (open && Connect(false) != CaptureOk) {
                Disconnect(false);
                broken = false;
                ScheduleRetry();
            }
        }
    }
};

PipeWireCaptureDevice::PipeWireCaptureDevice() : connection_(std::make_unique<Connection>()) {}

PipeWireCaptureDevice::~PipeWireCaptureDevice() {
    Stop();
}

int PipeWireCaptureDevice::Open(CaptureTarget& target) {
    if (target_ != nullptr) {
        return CaptureAllocated; // open already
    }
    Connection& c = *connection_;
    if (c.loop == nullptr || c.retry == nullptr || c.filledEvent == nullptr) {
        return CaptureNoMemory;
    }
    c.source = source_;
    c.program = program_;
    c.running = false;
    c.readyCount = 0;
    c.buffers.Restart();
    const int result = c.Connect(true);
    if (result != CaptureOk) {
        c.Close();
        return result;
    }
    c.open = true;
    target_ = &target;
    return CaptureOk;
}

void PipeWireCaptureDevice::AddBuffer(CaptureHeader& header) {
    if (target_ != nullptr) {
        connection_->buffers.Queue(header);
    }
}

void PipeWireCaptureDevice::Start() {
    Connection& c = *connection_;
    if (target_ == nullptr || c.running) {
        return;
    }
    c.running = true;
    c.recording.store(true, std::memory_order_release);
    if (c.core == nullptr) {
        c.ScheduleRetry(); // lost between the open and the start
    }
    c.UpdateQuietTicks();
}

void PipeWireCaptureDevice::Stop() {
    connection_->Close();
    target_ = nullptr;
}

void PipeWireCaptureDevice::HoldSilence(bool hold) {
    connection_->holdSilence.store(hold, std::memory_order_release);
    connection_->UpdateQuietTicks();
    connection_->UpdateLatency();
}

bool PipeWireCaptureDevice::ListPrograms(std::vector<std::string>& names) {
    names.clear();
    Connection& c = *connection_;
    return c.loop != nullptr && c.ListPrograms(names);
}

PlayingPrograms PipeWireCaptureDevice::ListPlayingPrograms() {
    PlayingPrograms playing{ProgramSupport::Supported, {}};
    ListPrograms(playing.names);
    return playing;
}

int PipeWireCaptureDevice::NotificationFd() const {
    return connection_->loop != nullptr ? pw_loop_get_fd(connection_->loop) : -1;
}

void PipeWireCaptureDevice::DispatchReady() {
    Connection& c = *connection_;
    if (dispatching_ || c.loop == nullptr) {
        return;
    }
    dispatching_ = true;
    c.NoteDispatch();
    c.Iterate(0);
    c.Settle();
    c.buffers.HandOver(*this, target_);
    dispatching_ = false;
}

int PipeWireCaptureDevice::reconnects() const {
    return std::max(0, connection_->readyCount - 1);
}

} // namespace ondrel
