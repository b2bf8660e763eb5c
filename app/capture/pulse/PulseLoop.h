#pragma once

// The main loop libpulse runs on, inside the program's own event loop: the event interface a
// pa_context needs (files to watch, timers, deferred calls), behind one file descriptor.
//
// The program watches `fd()` with its own loop (a QSocketNotifier on the GUI thread) and calls
// Dispatch whenever it is readable: Dispatch runs everything that is due, without waiting, and
// returns. So the connection to the sound server needs no thread of its own and the program
// wakes only when the server has something for it.
//
// `fd()` is an epoll set holding a second epoll set with the files libpulse watches, a timerfd
// at the nearest timer, and an eventfd for deferred calls still to run. The files are
// dispatched with poll(), exactly as libpulse asks for them at that moment; the epoll sets only
// say when to come back, and are brought up to date once, when Dispatch ends (libpulse re-arms
// its socket twice per packet; those changes cost no system call unless they last). Any other
// call into libpulse from outside Dispatch (connecting, a command) must be followed by
// UpdateWatch, so that what it asked for is watched.
//
// HoldFilesUntil keeps the files from waking the program until a time: the device uses it to
// let a server that sends small packets fill a whole buffer before it reads them.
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

    // False when the loop's files could not be made: the loop cannot be used.
    bool valid() const { return watchFd_ >= 0; }

    // The interface to give pa_context_new; valid as long as the loop.
    pa_mainloop_api* api() { return &api_; }

    // Readable whenever Dispatch has something to do. The same file for the loop's whole life.
    int fd() const { return watchFd_; }

    // Runs what is due (deferred calls, timers, files ready now; again while more becomes due,
    // at most `rounds` times), then UpdateWatch. Never waits.
    void Dispatch(int rounds = 4096);

    // Brings the watched set up to date with what libpulse asks for now.
    void UpdateWatch();

    // Waits until fd() is readable, then Dispatch. For a caller that must block until the
    // server answers (opening the device). False when the wait failed or a quit was asked for.
    bool Iterate();

    // The files wake no one, and are not read, until `deadline` (monotonic microseconds).
    void HoldFilesUntil(uint64_t deadline);

    // Monotonic microseconds, on the clock libpulse's own timers use.
    static uint64_t Now();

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
        int watchedFd = -1; // the file as the epoll set holds it, -1 when not held
        uint32_t watchedEvents = 0;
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
    bool AnyDeferred() const;
    bool NearestTimer(uint64_t& nearest) const;
    bool DispatchTimers(uint64_t now);
    bool DispatchFiles();
    void Unwatch(Event* event);
    void ClearSignals();

    static PulseLoop& Of(pa_mainloop_api* api) { return *static_cast<PulseLoop*>(api->userdata); }

    pa_mainloop_api api_{};
    std::vector<std::unique_ptr<Event>> events_;
    std::vector<pollfd> pollSet_;
    int watchFd_ = -1; // the set the program watches
    int filesFd_ = -1; // the set of libpulse's files, inside watchFd_ unless they are held
    int timerFd_ = -1;
    int deferFd_ = -1;
    bool filesWatched_ = false;
    bool deferSignalled_ = false;
    uint64_t timerAt_ = 0; // where timerFd_ is set, 0 when disarmed
    uint64_t holdUntil_ = 0;
    bool dispatching_ = false;
    bool quit_ = false;
};

} // namespace ondrel
