#pragma once

// The capture thread's own main loop for libpulse: the event interface a pa_context runs on
// (files to watch, timers, deferred calls), over one poll() per wake-up.
//
// libpulse's stock pa_mainloop wakes itself through a pipe whenever an event changes, even from
// its own thread: the connection re-arms its socket twice per server packet, so each packet
// cost a pipe write and read on top of its poll and receive. On one thread nothing needs waking,
// so here a change is a field written and nothing more; only Wakeup, the one call made from
// other threads, touches a file (an eventfd).
//
// Events freed while the loop dispatches are only marked dead and skipped; their slots are
// reused by later events, so a running connection allocates nothing in the loop.

#include <pulse/mainloop-api.h>

#include <poll.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel {

class PulseLoop {
public:
    PulseLoop();
    // Frees the events still alive, calling their destroy callbacks.
    ~PulseLoop();
    PulseLoop(const PulseLoop&) = delete;
    PulseLoop& operator=(const PulseLoop&) = delete;

    // False when the wake-up file could not be made: the loop cannot be used.
    bool valid() const { return wakeFd_ >= 0; }

    // The interface to give pa_context_new; valid as long as the loop.
    pa_mainloop_api* api() { return &api_; }

    // One round: the deferred calls that are enabled, if any; otherwise waits for a watched
    // file, the nearest timer or Wakeup, and dispatches what is due. False when the wait
    // failed or a quit was asked for.
    bool Iterate();

    // Ends a wait in Iterate from any thread.
    void Wakeup();

private:
    enum class Kind { Io, Time, Defer };
    struct Event {
        PulseLoop* loop = nullptr;
        Kind kind = Kind::Io;
        bool dead = true;
        void* userdata = nullptr;
        // Io
        int fd = -1;
        pa_io_event_flags_t events = PA_IO_EVENT_NULL;
        pa_io_event_cb_t ioCallback = nullptr;
        pa_io_event_destroy_cb_t ioDestroy = nullptr;
        int pollIndex = -1; // its place in this round's poll set, -1 when not in it
        // Time
        bool armed = false;
        uint64_t deadline = 0; // monotonic microseconds
        timeval given{};       // the time as libpulse gave it, handed back when it fires
        pa_time_event_cb_t timeCallback = nullptr;
        pa_time_event_destroy_cb_t timeDestroy = nullptr;
        // Defer
        bool enabled = false;
        pa_defer_event_cb_t deferCallback = nullptr;
        pa_defer_event_destroy_cb_t deferDestroy = nullptr;
    };

    Event* NewEvent(Kind kind, void* userdata);
    void FreeEvent(Event* event);
    void Arm(Event* event, const timeval* tv);
    bool DispatchDeferred();
    int PollTimeout(uint64_t now) const;
    void DispatchTimers(uint64_t now);
    void DispatchFiles();

    static PulseLoop& Of(pa_mainloop_api* api) { return *static_cast<PulseLoop*>(api->userdata); }

    pa_mainloop_api api_{};
    std::vector<std::unique_ptr<Event>> events_;
    std::vector<pollfd> pollSet_;
    int wakeFd_ = -1;
    bool quit_ = false;
};

} // namespace ondrel
