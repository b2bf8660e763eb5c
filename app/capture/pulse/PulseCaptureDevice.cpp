#include "app/capture/pulse/PulseCaptureDevice.h"

#include "app/capture/BufferGatherer.h"
#include "app/capture/StreamMixer.h"
#include "app/capture/pulse/PulseLoop.h"
#include "settings/SettingsFile.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>

#include <sys/time.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace ondrel {
namespace {

constexpr char ApplicationName[] = "Ondrel";
constexpr char StreamName[] = "Audio monitor input";
constexpr int64_t ReconnectMicroseconds = 500000;
// After a whole buffer came in, the next one cannot be complete before its missing bytes have
// played: when the server sends small packets (PulseAudio sends them every 2-3 ms), the
// connection's files are left unread until then, and the packets that arrived meanwhile are
// read back to back at one wake-up instead of waking the program for each. The buffer still goes
// on as soon as its last packet is read (a wake-up that comes late finds more read at once, and
// the next rest is shorter by as much). A server that sends whole buffers (PipeWire) wakes the
// program once per buffer anyway: no rest, which would only add a wake-up of its own.
constexpr uint64_t BufferMicroseconds = static_cast<uint64_t>(CaptureBufferPeriod.count());
constexpr uint64_t ShortestRest = 1000;
// While the program is at rest, the silence is read three buffers at a time: a third of the
// wake-ups, and the first sound shown at most 70 ms late (reading costs the same per packet
// either way, but each wake-up of the program costs as much as reading a buffer's packets).
constexpr uint64_t RestingRead = 3 * BufferMicroseconds;
// A program that was not dispatched for this long was held up (a debugger, a long modal loop
// in another toolkit, a machine swapping): the server kept what it recorded meanwhile.
constexpr uint64_t StallMicroseconds = 4 * BufferMicroseconds;

// While one program is recorded and none of its streams gives sound, silence is put in its place
// at this interval, so that the views fall silent (until the program holds the device at rest).
constexpr uint64_t QuietTick = 2 * BufferMicroseconds;
// How long Open waits for the chosen program's streams to be recorded or refused.
constexpr uint64_t ProgramSettleWait = 1000000;
// How long listing the programs waits for the server.
constexpr uint64_t ListingWait = 2000000;

// The name a user knows a playback stream's program by: the application's name, else its
// executable's, else the stream's own name.
std::string ProgramNameOfInput(const pa_sink_input_info& info) {
    for (const char* key : {PA_PROP_APPLICATION_NAME, PA_PROP_APPLICATION_PROCESS_BINARY}) {
        if (const char* value = pa_proplist_gets(info.proplist, key)) {
            std::string name = ProgramNameOf(value);
            if (!name.empty()) {
                return name;
            }
        }
    }
    return info.name != nullptr ? ProgramNameOf(info.name) : std::string();
}

timeval TimeAfter(uint64_t micros) {
    timeval at{};
    gettimeofday(&at, nullptr);
    const uint64_t sum = static_cast<uint64_t>(at.tv_usec) + micros;
    at.tv_sec += static_cast<time_t>(sum / 1000000);
    at.tv_usec = static_cast<suseconds_t>(sum % 1000000);
    return at;
}

} // namespace

// The connection to the server, from one opening of the device to its stop, and its loop, which
// lives as long as the device so that the program watches one file throughout.
//
// Connecting runs on the loop's callbacks: the context becomes ready, then (for what is playing)
// the server names its default sink and the sink its monitor, then the record stream becomes
// ready. Open waits for the end of it; a reconnect after a loss runs it while the program goes
// on. libpulse's callbacks only note what happened (a failure, a new default sink, a retry due);
// tearing down and connecting again happens after the loop's dispatch, in Settle, never inside a
// callback of the object being freed.
struct PulseCaptureDevice::Connection {
    PulseLoop loop; // first: freed last, after everything that has events on it
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_time_event* retry = nullptr;

    CaptureSource source = CaptureSource::RecordingDevice;
    bool open = false;    // opened and not stopped: a loss is followed by reconnecting
    bool running = false; // started: a stream opens uncorked
    bool ready = false;   // the stream records
    bool broken = false;  // the connection or the stream failed
    int error = 0;        // the PulseAudio error that broke it
    bool retryDue = false;
    bool retarget = false;     // another sink became the default
    bool monitorFound = false; // the default sink's monitor was named
    std::string sink;          // the default sink whose monitor the stream reads
    int readyCount = 0;        // streams that became ready since Open

    // One program's sound: a record stream on the monitor of each playback stream (sink input)
    // of the program with the chosen name, found and followed through the server's sink input
    // events as the program opens and closes them, their sound summed.
    struct ProgramStream {
        Connection* owner = nullptr;
        uint32_t input = PA_INVALID_INDEX; // the program's sink input; PA_INVALID_INDEX if unused
        pa_stream* stream = nullptr;
        bool ended = false;     // the sink input or the stream went: freed at the next Settle
        bool recording = false; // the server took the stream
        bool refused = false;   // the server refused to record the sink input
    };
    bool programsListed = false; // the sink inputs there were at the connection were told
    std::string program;
    std::array<ProgramStream, StreamMixer::MaxStreams> programStreams;
    StreamMixer mixer;
    pa_time_event* quiet = nullptr;
    bool quietDue = false;
    bool programSounded = false; // a program stream gave sound since the last quiet tick
    int quietTicks = 0;          // quiet ticks in a row without sound

    BufferGatherer buffers;
    size_t lastPacket = 0; // bytes of the server's last packet
    bool flushing = false; // sound from before a stall is being dropped
    uint64_t lastDispatch = 0;

    Connection() {
        for (ProgramStream& p : programStreams) {
            p.owner = this;
        }
    }

    ~Connection() {
        Disconnect();
        for (pa_time_event* event : {retry, quiet}) {
            if (event != nullptr) {
                loop.api()->time_free(event);
            }
        }
    }

    void Fail(int code, int otherwise) {
        if (!broken) {
            broken = true;
            error = code != 0 ? code : otherwise;
        }
    }

    // `readable` is what the stream holds now: taken fragment by fragment, with no further
    // question to the stream (each libpulse call costs a system call of its own).
    static void OnRead(pa_stream* s, size_t readable, void* self) {
        auto& c = *static_cast<Connection*>(self);
        while (readable > 0) {
            const void* data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) {
                break;
            }
            c.lastPacket = bytes;
            if (!c.flushing) {
                // A hole in the stream (no data) reads as silence.
                c.buffers.Append(static_cast<const unsigned char*>(data), bytes);
            }
            pa_stream_drop(s);
            readable -= std::min(readable, bytes);
        }
    }

    static void OnContextState(pa_context* context, void* self) {
        auto& c = *static_cast<Connection*>(self);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            if (c.source == CaptureSource::OneProgram) {
                // The program's playback streams, now and as they come and go.
                pa_context_set_subscribe_callback(context, &Connection::OnProgramEvent, self);
                Forget(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr,
                                            nullptr));
                if (!Forget(pa_context_get_sink_input_info_list(context, &Connection::OnSinkInput,
                                                                self))) {
                    c.Fail(pa_context_errno(context), PA_ERR_UNKNOWN);
                    break;
                }
                c.ready = true;
                ++c.readyCount;
            } else if (c.source == CaptureSource::WhatIsPlaying) {
                // What is playing: the monitor of the default sink, whose changes the server
                // reports.
                pa_context_set_subscribe_callback(context, &Connection::OnServerEvent, self);
                Forget(
                    pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));
                if (!Forget(pa_context_get_server_info(context, &Connection::OnServerInfo, self))) {
                    c.Fail(pa_context_errno(context), PA_ERR_UNKNOWN);
                }
            } else {
                c.OpenStream(nullptr);
            }
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            c.Fail(pa_context_errno(context), PA_ERR_CONNECTIONREFUSED);
            break;
        default:
            break;
        }
    }

    static void OnServerInfo(pa_context* context, const pa_server_info* info, void* self) {
        auto& c = *static_cast<Connection*>(self);
        if (info == nullptr) {
            c.Fail(pa_context_errno(context), PA_ERR_UNKNOWN);
            return;
        }
        if (info->default_sink_name == nullptr || info->default_sink_name[0] == '\0') {
            c.Fail(PA_ERR_NOENTITY, PA_ERR_NOENTITY);
            return;
        }
        c.sink = info->default_sink_name;
        if (!Forget(pa_context_get_sink_info_by_name(context, c.sink.c_str(),
                                                     &Connection::OnSinkInfo, self))) {
            c.Fail(pa_context_errno(context), PA_ERR_UNKNOWN);
        }
    }

    static void OnSinkInfo(pa_context* context, const pa_sink_info* info, int eol, void* self) {
        auto& c = *static_cast<Connection*>(self);
        if (c.monitorFound) {
            return;
        }
        if (eol == 0 && info != nullptr && info->monitor_source_name != nullptr) {
            c.monitorFound = true;
            c.OpenStream(info->monitor_source_name);
        } else if (eol != 0) {
            // No such sink any more, or one without a monitor.
            c.Fail(eol < 0 ? pa_context_errno(context) : PA_ERR_NOENTITY, PA_ERR_NOENTITY);
        }
    }

    // A change of the server's settings, the default sink among them: asks which sink is the
    // default now, without waiting for the answer.
    static void OnServerEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t,
                              void* self) {
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER) {
            Forget(pa_context_get_server_info(context, &Connection::OnDefaultSinkNow, self));
        }
    }

    static void OnDefaultSinkNow(pa_context*, const pa_server_info* info, void* self) {
        auto& c = *static_cast<Connection*>(self);
        if (c.ready && info != nullptr && info->default_sink_name != nullptr &&
            c.sink != info->default_sink_name) {
            c.retarget = true;
        }
    }

    // A sink input was made or changed: when it plays for the chosen program and is not
    // recorded yet, its sink's monitor is asked for, to record the stream from.
    static void OnSinkInput(pa_context* context, const pa_sink_input_info* info, int eol,
                            void* self) {
        auto& c = *static_cast<Connection*>(self);
        if (eol != 0) {
            c.programsListed = true;
        }
        if (eol != 0 || info == nullptr || ProgramNameOfInput(*info) != c.program) {
            return;
        }
        ProgramStream* free = nullptr;
        for (ProgramStream& p : c.programStreams) {
            if (p.input == info->index && !p.ended) {
                return; // recorded already
            }
            if (free == nullptr && p.input == PA_INVALID_INDEX) {
                free = &p;
            }
        }
        if (free == nullptr) {
            return; // more streams than the mixer sums: the first ones are heard
        }
        free->input = info->index;
        free->ended = false;
        free->recording = false;
        free->refused = false;
        if (!Forget(pa_context_get_sink_info_by_index(context, info->sink,
                                                      &Connection::OnProgramSink, free))) {
            free->ended = true;
        }
    }

    static void OnProgramSink(pa_context*, const pa_sink_info* info, int eol, void* data) {
        auto& p = *static_cast<ProgramStream*>(data);
        if (p.stream != nullptr || p.ended) {
            return;
        }
        if (eol == 0 && info != nullptr) {
            p.owner->OpenProgramStream(p, info->monitor_source);
        } else {
            p.ended = true; // the sink went meanwhile
        }
    }

    void OpenProgramStream(ProgramStream& p, uint32_t monitor) {
        const pa_sample_spec format{PA_SAMPLE_S16LE, CaptureSampleRate, CaptureChannels};
        p.stream = pa_stream_new(context, StreamName, &format, nullptr);
        if (p.stream == nullptr || pa_stream_set_monitor_stream(p.stream, p.input) < 0) {
            p.ended = true;
            return;
        }
        const int slot = static_cast<int>(&p - programStreams.data());
        mixer.JoinAt(slot);
        pa_stream_set_read_callback(p.stream, &Connection::OnProgramRead, &p);
        pa_stream_set_state_callback(p.stream, &Connection::OnProgramStreamState, &p);
        const pa_buffer_attr attributes = Attributes();
        const std::string device = std::to_string(monitor);
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                           (running ? PA_STREAM_NOFLAGS : PA_STREAM_START_CORKED));
        if (pa_stream_connect_record(p.stream, device.c_str(), &attributes, flags) < 0) {
            p.ended = true;
        }
    }

    static void OnProgramRead(pa_stream* s, size_t readable, void* data) {
        auto& p = *static_cast<ProgramStream*>(data);
        Connection& c = *p.owner;
        const int slot = static_cast<int>(&p - c.programStreams.data());
        while (readable > 0) {
            const void* bytes = nullptr;
            size_t size = 0;
            if (pa_stream_peek(s, &bytes, &size) < 0 || size == 0) {
                break;
            }
            c.lastPacket = size;
            if (!c.flushing && bytes != nullptr) {
                c.programSounded = true;
                c.mixer.Add(
                    slot, static_cast<const unsigned char*>(bytes), size,
                    [&c](const unsigned char* mixed, size_t n) { c.buffers.Append(mixed, n); });
            }
            pa_stream_drop(s);
            readable -= std::min(readable, size);
        }
    }

    static void OnProgramStreamState(pa_stream* s, void* data) {
        auto& p = *static_cast<ProgramStream*>(data);
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_READY) {
            p.recording = true;
        } else if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
            // The program closed the stream (the server ends its monitor streams with it), or
            // the server does not record single streams.
            p.ended = true;
            switch (pa_context_errno(p.owner->context)) {
            case PA_ERR_NOTSUPPORTED:
            case PA_ERR_NOTIMPLEMENTED:
            case PA_ERR_ACCESS:
            case PA_ERR_INVALID:
            case PA_ERR_PROTOCOL:
                p.refused = !p.recording;
                break;
            default:
                break;
            }
        }
    }

    // Whether the program's streams playing at the connection are all either recorded or
    // refused (or there are none).
    bool ProgramsSettled() const {
        return programsListed && std::all_of(programStreams.begin(), programStreams.end(),
                                             [](const ProgramStream& p) {
                                                 return p.input == PA_INVALID_INDEX ||
                                                        p.recording || p.ended;
                                             });
    }
    // Whether the server refused every stream of the program it was asked to record.
    bool ProgramRefused() const {
        const auto refused = std::count_if(programStreams.begin(), programStreams.end(),
                                           [](const ProgramStream& p) { return p.refused; });
        const auto recording = std::count_if(programStreams.begin(), programStreams.end(),
                                             [](const ProgramStream& p) { return p.recording; });
        return refused > 0 && recording == 0;
    }

    static void OnProgramEvent(pa_context* context, pa_subscription_event_type_t type,
                               uint32_t index, void* self) {
        auto& c = *static_cast<Connection*>(self);
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
            return;
        }
        if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
            for (ProgramStream& p : c.programStreams) {
                if (p.input == index) {
                    p.ended = true;
                }
            }
            return;
        }
        Forget(pa_context_get_sink_input_info(context, index, &Connection::OnSinkInput, self));
    }

    void EndProgramStream(ProgramStream& p) {
        if (p.stream != nullptr) {
            pa_stream_set_read_callback(p.stream, nullptr, nullptr);
            pa_stream_set_state_callback(p.stream, nullptr, nullptr);
            pa_stream_disconnect(p.stream);
            pa_stream_unref(p.stream);
            p.stream = nullptr;
        }
        mixer.Leave(static_cast<int>(&p - programStreams.data()));
        p.input = PA_INVALID_INDEX;
        p.ended = false;
        p.recording = false;
        p.refused = false;
    }

    static void OnQuiet(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        static_cast<Connection*>(self)->quietDue = true;
    }

    // Every two buffers while one program is recorded and the program is not at rest: when no
    // stream of the program gave sound for two ticks, silence takes its place. (One tick
    // without sound is no sign: the files may be left unread for up to three buffers, Rest.)
    void TickQuiet() {
        const bool ticking =
            open && running && source == CaptureSource::OneProgram && !holdRequested;
        if (quietDue) {
            quietTicks = programSounded ? 0 : quietTicks + 1;
            if (ticking && quietTicks >= 2) {
                buffers.Append(nullptr, 2 * CaptureBufferBytes);
            }
        }
        if (quietDue || (ticking && !quietArmed)) {
            quietDue = false;
            programSounded = false;
            quietArmed = ticking;
            const timeval at = TimeAfter(QuietTick);
            if (quiet == nullptr) {
                quiet = loop.api()->time_new(loop.api(), ticking ? &at : nullptr,
                                             &Connection::OnQuiet, this);
            } else {
                loop.api()->time_restart(quiet, ticking ? &at : nullptr);
            }
        }
    }
    bool quietArmed = false;
    bool holdRequested = false; // the program holds the device at rest

    // The programs with a playback stream now, each name once, sorted; false where no server
    // answers within ListingWait. On a connection of its own, on the device's loop.
    bool ListPrograms(std::vector<std::string>& names) {
        struct Listing {
            std::vector<std::string>* names;
            bool done = false;
            bool failed = false;
        } listing{&names};
        pa_context* lister = pa_context_new(loop.api(), ApplicationName);
        if (lister == nullptr) {
            return false;
        }
        const timeval at = TimeAfter(ListingWait);
        pa_time_event* timeout = loop.api()->time_new(
            loop.api(), &at,
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
                static_cast<Listing*>(data)->failed = true;
            },
            &listing);
        pa_context_set_state_callback(
            lister,
            [](pa_context* answering, void* data) {
                auto& l = *static_cast<Listing*>(data);
                switch (pa_context_get_state(answering)) {
                case PA_CONTEXT_READY:
                    if (!Forget(pa_context_get_sink_input_info_list(
                            answering,
                            [](pa_context*, const pa_sink_input_info* info, int eol, void* d) {
                                auto& inner = *static_cast<Listing*>(d);
                                if (eol != 0) {
                                    inner.done = true;
                                } else if (info != nullptr) {
                                    if (std::string name = ProgramNameOfInput(*info);
                                        !name.empty()) {
                                        inner.names->push_back(std::move(name));
                                    }
                                }
                            },
                            data))) {
                        l.failed = true;
                    }
                    break;
                case PA_CONTEXT_FAILED:
                case PA_CONTEXT_TERMINATED:
                    l.failed = true;
                    break;
                default:
                    break;
                }
            },
            &listing);
        if (pa_context_connect(lister, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
            listing.failed = true;
        }
        while (!listing.done && !listing.failed && timeout != nullptr && loop.Iterate()) {
        }
        pa_context_set_state_callback(lister, nullptr, nullptr);
        pa_context_disconnect(lister);
        pa_context_unref(lister);
        if (timeout != nullptr) {
            loop.api()->time_free(timeout);
        }
        loop.UpdateWatch();
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return listing.done;
    }

    static pa_buffer_attr Attributes() {
        pa_buffer_attr attributes;
        attributes.maxlength = static_cast<uint32_t>(-1);
        attributes.tlength = static_cast<uint32_t>(-1);
        attributes.prebuf = static_cast<uint32_t>(-1);
        attributes.minreq = static_cast<uint32_t>(-1);
        attributes.fragsize = CaptureBufferBytes;
        return attributes;
    }

    static void OnStreamState(pa_stream* s, void* self) {
        auto& c = *static_cast<Connection*>(self);
        switch (pa_stream_get_state(s)) {
        case PA_STREAM_READY:
            c.ready = true;
            ++c.readyCount;
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            c.Fail(pa_context_errno(c.context), PA_ERR_UNKNOWN);
            break;
        default:
            break;
        }
    }

    static void OnFlushed(pa_stream*, int, void* self) {
        static_cast<Connection*>(self)->flushing = false;
    }

    // Before a dispatch: after a stall, what the server holds and what is on its way is old.
    // The server drops what it holds, and what arrives before it says so is dropped here, so
    // that the views show the sound of now at the next buffer, not a second of backlog.
    void NoteDispatch() {
        const uint64_t now = PulseLoop::Now();
        if (ready && running && !flushing && lastDispatch != 0 &&
            now - lastDispatch > StallMicroseconds) {
            flushing = Forget(pa_stream_flush(stream, &Connection::OnFlushed, this));
            buffers.DropPartial();
        }
        lastDispatch = now;
    }

    static void OnRetry(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        static_cast<Connection*>(self)->retryDue = true;
    }

    // An operation whose answer comes to its callback: only its reference is given back. False
    // when it could not be sent.
    static bool Forget(pa_operation* operation) {
        if (operation == nullptr) {
            return false;
        }
        pa_operation_unref(operation);
        return true;
    }

    // Opens the record stream on `device` (the default source when null). Until the program
    // starts recording, the stream is corked: it records nothing, so that the first buffers
    // carry what is playing at the start, not what played since the open.
    void OpenStream(const char* device) {
        const pa_sample_spec format{PA_SAMPLE_S16LE, CaptureSampleRate, CaptureChannels};
        stream = pa_stream_new(context, StreamName, &format, nullptr);
        if (stream == nullptr) {
            Fail(pa_context_errno(context), PA_ERR_INTERNAL);
            return;
        }
        pa_stream_set_read_callback(stream, &Connection::OnRead, this);
        pa_stream_set_state_callback(stream, &Connection::OnStreamState, this);
        const pa_buffer_attr attributes = Attributes();
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | (running ? PA_STREAM_NOFLAGS : PA_STREAM_START_CORKED));
        if (pa_stream_connect_record(stream, device, &attributes, flags) < 0) {
            Fail(pa_context_errno(context), PA_ERR_UNKNOWN);
        }
    }

    // Starts connecting; the rest follows on the loop. 0, or the PulseAudio error when it
    // failed at once.
    int Connect() {
        ready = false;
        broken = false;
        error = 0;
        retarget = false;
        monitorFound = false;
        programsListed = false;
        flushing = false;
        lastDispatch = 0;
        sink.clear();
        buffers.DropPartial();
        context = pa_context_new(loop.api(), ApplicationName);
        if (context == nullptr) {
            return PA_ERR_INTERNAL;
        }
        pa_context_set_state_callback(context, &Connection::OnContextState, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
            Fail(pa_context_errno(context), PA_ERR_CONNECTIONREFUSED);
        }
        return broken ? error : 0;
    }

    void Disconnect() {
        for (ProgramStream& p : programStreams) {
            EndProgramStream(p);
        }
        mixer.Clear();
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
        ready = false;
    }

    void ScheduleRetry() {
        const timeval at = TimeAfter(ReconnectMicroseconds);
        if (retry == nullptr) {
            retry = loop.api()->time_new(loop.api(), &at, &Connection::OnRetry, this);
        } else {
            loop.api()->time_restart(retry, &at);
        }
    }

    // What the callbacks of a dispatch asked for: after a loss, a pause before trying again; a
    // new default sink is followed at once. Then, after a whole buffer from a server that sends
    // small packets, the rest until the next can be complete.
    void Settle() {
        for (ProgramStream& p : programStreams) {
            if (p.ended) {
                EndProgramStream(p);
            }
        }
        TickQuiet();
        if (retarget && !broken) {
            Disconnect();
            if (Connect() != 0) {
                broken = true;
            }
        }
        if (broken) {
            Disconnect();
            broken = false;
            if (open) {
                ScheduleRetry();
            }
        }
        if (retryDue) {
            retryDue = false;
            if (open && Connect() != 0) {
                Disconnect();
                broken = false;
                ScheduleRetry();
            }
        }
        if (buffers.TakeCompleted()) {
            Rest();
        }
        loop.UpdateWatch();
    }

    void Rest() {
        if (buffers.resting()) {
            loop.HoldFilesUntil(PulseLoop::Now() + RestingRead);
            return;
        }
        if (lastPacket >= CaptureBufferBytes / 2) {
            return;
        }
        // Until the missing bytes have played, and one packet more: the server sends a packet
        // after its sound has played, so a wake-up at the very moment would mostly find the
        // last packet not yet there, and wake again for it.
        const uint64_t missing =
            BufferMicroseconds * (CaptureBufferBytes - buffers.partial()) / CaptureBufferBytes;
        const uint64_t packet = 1000000u * lastPacket / CaptureBytesPerSecond;
        if (missing >= ShortestRest) {
            loop.HoldFilesUntil(PulseLoop::Now() + missing + packet);
        }
    }
};

PulseCaptureDevice::PulseCaptureDevice() : connection_(std::make_unique<Connection>()) {}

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
    Connection& c = *connection_;
    if (!c.loop.valid()) {
        return CaptureNoMemory;
    }
    c.source = source_;
    c.program = program_;
    c.running = false;
    c.readyCount = 0;
    c.buffers.Restart();
    int error = 0;
    try {
        error = c.Connect();
        while (error == 0 && !c.ready && !c.broken) {
            if (!c.loop.Iterate()) {
                error = PA_ERR_INTERNAL;
            }
        }
        if (error == 0 && !c.broken && c.source == CaptureSource::OneProgram) {
            // The program's streams playing now, each recorded or refused: a server that does
            // not record single streams is told now, not by silence. A second at most.
            bool late = false;
            const timeval at = TimeAfter(ProgramSettleWait);
            pa_time_event* timeout = c.loop.api()->time_new(
                c.loop.api(), &at,
                [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
                    *static_cast<bool*>(data) = true;
                },
                &late);
            while (timeout != nullptr && !late && !c.broken && !c.ProgramsSettled() &&
                   c.loop.Iterate()) {
            }
            if (timeout != nullptr) {
                c.loop.api()->time_free(timeout);
            }
            if (!c.broken && c.ProgramRefused()) {
                c.Disconnect();
                c.loop.UpdateWatch();
                return CaptureNotSupported;
            }
        }
    } catch (const std::bad_alloc&) {
        c.Disconnect();
        c.loop.UpdateWatch();
        return CaptureNoMemory;
    }
    if (error == 0 && c.broken) {
        error = c.error;
    }
    if (error != 0) {
        c.Disconnect();
        c.broken = false;
        c.loop.UpdateWatch();
        return CodeForPulseError(error);
    }
    c.open = true;
    target_ = &target;
    return CaptureOk;
}

void PulseCaptureDevice::AddBuffer(CaptureHeader& header) {
    if (target_ != nullptr) {
        connection_->buffers.Queue(header);
    }
}

void PulseCaptureDevice::Start() {
    Connection& c = *connection_;
    if (target_ == nullptr || c.running) {
        return;
    }
    c.running = true;
    if (c.stream != nullptr) {
        Connection::Forget(pa_stream_cork(c.stream, 0, nullptr, nullptr));
    } else if (c.context == nullptr) {
        c.ScheduleRetry(); // lost between the open and the start
    }
    for (const Connection::ProgramStream& p : c.programStreams) {
        if (p.stream != nullptr) {
            Connection::Forget(pa_stream_cork(p.stream, 0, nullptr, nullptr));
        }
    }
    c.TickQuiet();
    c.loop.UpdateWatch();
}

void PulseCaptureDevice::Stop() {
    Connection& c = *connection_;
    c.open = false;
    c.running = false;
    c.retryDue = false;
    if (c.retry != nullptr) {
        c.loop.api()->time_restart(c.retry, nullptr);
    }
    c.Disconnect();
    c.broken = false;
    // Whatever is still queued or filled is the program's again.
    c.buffers.Restart();
    c.loop.HoldFilesUntil(0);
    c.holdRequested = false;
    c.TickQuiet();
    target_ = nullptr;
}

void PulseCaptureDevice::HoldSilence(bool hold) {
    Connection& c = *connection_;
    c.buffers.HoldSilence(hold);
    c.holdRequested = hold;
    c.TickQuiet();
    c.loop.UpdateWatch();
}

bool PulseCaptureDevice::ListPrograms(std::vector<std::string>& names) {
    names.clear();
    return connection_->loop.valid() && connection_->ListPrograms(names);
}

PlayingPrograms PulseCaptureDevice::ListPlayingPrograms() {
    // Every PulseAudio since 0.9.11 records one playback stream (a monitor stream).
    PlayingPrograms playing{ProgramSupport::Supported, {}};
    ListPrograms(playing.names);
    return playing;
}

int PulseCaptureDevice::NotificationFd() const {
    return connection_->loop.fd();
}

void PulseCaptureDevice::DispatchReady() {
    if (dispatching_) {
        return;
    }
    dispatching_ = true;
    Connection& c = *connection_;
    c.NoteDispatch();
    c.loop.Dispatch();
    c.Settle();
    c.buffers.HandOver(*this, target_);
    dispatching_ = false;
}

int PulseCaptureDevice::reconnects() const {
    return std::max(0, connection_->readyCount - 1);
}

} // namespace ondrel
