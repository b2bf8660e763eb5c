/*
 * Implements libpulse's main-loop interface by keeping every io, time and defer event in one
 * vector of reusable slots, whose pointers go to libpulse as its opaque event types. Dispatch runs
 * rounds of deferred calls, expired timers and a zero-timeout poll of the io files, stopping after
 * a round where nothing ran. The epoll sets, the timerfd and the eventfd are changed only by
 * UpdateWatch, which Dispatch calls when it ends. The dispatching_ flag keeps callbacks from
 * re-entering Dispatch or UpdateWatch.
 */
#include "app/capture/pulse/PulseLoop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ondrel {
namespace {

// libpulse marks a time that counts on the monotonic clock by this bit in tv_usec; times
// without it are wall-clock times. (Its own loops and the language bindings read it the same
// way; it is not in the public headers.)
constexpr long MonotonicTimeBit = 1L << 30;

// Folds seconds and nanoseconds into one microsecond count: 12 s and 345678901 ns give 12345678.
uint64_t MicrosecondsOf(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// Builds the request for this round's poll set, bit for bit: INPUT|OUTPUT gives POLLIN|POLLOUT.
short PollFlagsOf(pa_io_event_flags_t events) {
    return static_cast<short>(((events & PA_IO_EVENT_INPUT) ? POLLIN : 0) |
                              ((events & PA_IO_EVENT_OUTPUT) ? POLLOUT : 0) |
                              ((events & PA_IO_EVENT_HANGUP) ? POLLHUP : 0) |
                              ((events & PA_IO_EVENT_ERROR) ? POLLERR : 0));
}

// Only decides when the program wakes; what libpulse is told comes from the poll in DispatchFiles.
uint32_t EpollFlagsOf(pa_io_event_flags_t events) {
    // Hang-ups and errors are reported whether asked for or not.
    return ((events & PA_IO_EVENT_INPUT) ? EPOLLIN : 0u) |
           ((events & PA_IO_EVENT_OUTPUT) ? EPOLLOUT : 0u);
}

// POLLNVAL, which poll reports for a file that is not open, reaches libpulse as an error.
pa_io_event_flags_t EventFlagsOf(short revents) {
    return static_cast<pa_io_event_flags_t>(
        ((revents & POLLIN) ? PA_IO_EVENT_INPUT : 0) |
        ((revents & POLLOUT) ? PA_IO_EVENT_OUTPUT : 0) |
        ((revents & POLLHUP) ? PA_IO_EVENT_HANGUP : 0) |
        ((revents & (POLLERR | POLLNVAL)) ? PA_IO_EVENT_ERROR : 0));
}

} // namespace

PulseLoop::PulseLoop() {
    watchFd_ = epoll_create1(EPOLL_CLOEXEC);
    filesFd_ = epoll_create1(EPOLL_CLOEXEC);
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    deferFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Stays true only if all four files exist and the three inner ones joined watchFd_; once a
    // step fails, the && skips the remaining epoll_ctl calls.
    bool made = watchFd_ >= 0 && filesFd_ >= 0 && timerFd_ >= 0 && deferFd_ >= 0;
    for (int fd : {filesFd_, timerFd_, deferFd_}) {
        epoll_event watch{};
        watch.events = EPOLLIN;
        watch.data.fd = fd;
        made = made && epoll_ctl(watchFd_, EPOLL_CTL_ADD, fd, &watch) == 0;
    }
    // Records that filesFd_ sits inside watchFd_; UpdateWatch takes it out and puts it back for
    // HoldFilesUntil.
    filesWatched_ = made;
    // On any failure every file is closed and set to -1, so valid() is false and Dispatch,
    // UpdateWatch and Iterate do nothing.
    if (!made) {
        for (int* fd : {&watchFd_, &filesFd_, &timerFd_, &deferFd_}) {
            if (*fd >= 0) {
                close(*fd);
            }
            *fd = -1;
        }
    }
    // Each callback below recovers this loop through Of(), which reads this userdata.
    api_.userdata = this;

    // The opaque event types of libpulse stand for our Event: a pointer goes out as theirs and
    // comes back as ours.
    api_.io_new = [](pa_mainloop_api* a, int fd, pa_io_event_flags_t events, pa_io_event_cb_t cb,
                     void* userdata) {
        // The file is only added to the epoll set at the next UpdateWatch.
        Event* e = Of(a).NewEvent(Kind::Io, userdata);
        e->fd = fd;
        e->events = events;
        e->ioCallback = cb;
        return reinterpret_cast<pa_io_event*>(e);
    };
    api_.io_enable = [](pa_io_event* e, pa_io_event_flags_t events) {
        // Only stores the flags: the next poll round uses them, and the epoll set follows at the
        // next UpdateWatch.
        reinterpret_cast<Event*>(e)->events = events;
    };
    api_.io_free = [](pa_io_event* e) {
        Event* event = reinterpret_cast<Event*>(e);
        // The slot is only marked dead, never removed, so pointers held by running loops stay
        // valid.
        event->loop->FreeEvent(event);
    };
    api_.io_set_destroy = [](pa_io_event* e, pa_io_event_destroy_cb_t cb) {
        reinterpret_cast<Event*>(e)->ioDestroy = cb;
    };

    api_.time_new = [](pa_mainloop_api* a, const timeval* tv, pa_time_event_cb_t cb,
                       void* userdata) {
        Event* e = Of(a).NewEvent(Kind::Time, userdata);
        e->timeCallback = cb;
        // A null time leaves the new timer unarmed.
        Of(a).Arm(e, tv);
        return reinterpret_cast<pa_time_event*>(e);
    };
    api_.time_restart = [](pa_time_event* e, const timeval* tv) {
        Event* event = reinterpret_cast<Event*>(e);
        event->loop->Arm(event, tv);
    };
    api_.time_free = [](pa_time_event* e) {
        Event* event = reinterpret_cast<Event*>(e);
        event->loop->FreeEvent(event);
    };
    api_.time_set_destroy = [](pa_time_event* e, pa_time_event_destroy_cb_t cb) {
        reinterpret_cast<Event*>(e)->timeDestroy = cb;
    };

    api_.defer_new = [](pa_mainloop_api* a, pa_defer_event_cb_t cb, void* userdata) {
        Event* e = Of(a).NewEvent(Kind::Defer, userdata);
        e->deferCallback = cb;
        // A new deferred call is enabled at once, so it runs in the next dispatch round.
        e->enabled = true;
        return reinterpret_cast<pa_defer_event*>(e);
    };
    api_.defer_enable = [](pa_defer_event* e, int enable) {
        reinterpret_cast<Event*>(e)->enabled = enable != 0;
    };
    api_.defer_free = [](pa_defer_event* e) {
        Event* event = reinterpret_cast<Event*>(e);
        event->loop->FreeEvent(event);
    };
    api_.defer_set_destroy = [](pa_defer_event* e, pa_defer_event_destroy_cb_t cb) {
        reinterpret_cast<Event*>(e)->deferDestroy = cb;
    };

    // Dispatch starts no further rounds and Iterate returns false from now on.
    api_.quit = [](pa_mainloop_api* a, int) { Of(a).quit_ = true; };
}

PulseLoop::~PulseLoop() {
    // By index, so slots that destroy callbacks add while this loop runs are freed as well.
    for (size_t i = 0; i < events_.size(); ++i) {
        if (!events_[i]->dead) {
            FreeEvent(events_[i].get());
        }
    }
    for (int fd : {watchFd_, filesFd_, timerFd_, deferFd_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

PulseLoop::Event* PulseLoop::NewEvent(Kind kind, void* userdata) {
    Event* slot = nullptr;
    for (const auto& e : events_) {
        // A slot freed in this round may still be looked at by the dispatch, and one whose file
        // the epoll set still holds must first leave it: reuse only slots out of both.
        if (e->dead && e->pollIndex < 0 && e->watchedFd < 0) {
            slot = e.get();
            break;
        }
    }
    if (slot == nullptr) {
        events_.push_back(std::make_unique<Event>());
        slot = events_.back().get();
    }
    *slot = Event{};
    slot->loop = this;
    slot->kind = kind;
    // An Event starts out dead, so a live one must be marked explicitly.
    slot->dead = false;
    slot->userdata = userdata;
    return slot;
}

void PulseLoop::FreeEvent(Event* event) {
    // A second free does nothing, so no destroy callback runs twice.
    if (event->dead) {
        return;
    }
    // Marked dead before the destroy callback runs, so dispatch loops that are still running skip
    // it from then on.
    event->dead = true;
    event->armed = false;
    event->enabled = false;
    pa_mainloop_api* a = &api_;
    switch (event->kind) {
    case Kind::Io:
        if (event->ioDestroy != nullptr) {
            event->ioDestroy(a, reinterpret_cast<pa_io_event*>(event), event->userdata);
        }
        break;
    case Kind::Time:
        if (event->timeDestroy != nullptr) {
            event->timeDestroy(a, reinterpret_cast<pa_time_event*>(event), event->userdata);
        }
        break;
    case Kind::Defer:
        if (event->deferDestroy != nullptr) {
            event->deferDestroy(a, reinterpret_cast<pa_defer_event*>(event), event->userdata);
        }
        break;
    }
}

void PulseLoop::Arm(Event* event, const timeval* tv) {
    // A null time disarms the timer.
    event->armed = tv != nullptr;
    if (tv == nullptr) {
        return;
    }
    event->given = *tv;
    // Example: tv_sec 5 and tv_usec with this bit plus 250000 give a deadline of 5250000.
    if (tv->tv_usec & MonotonicTimeBit) {
        event->deadline = static_cast<uint64_t>(tv->tv_sec) * 1000000u +
                          static_cast<uint64_t>(tv->tv_usec & ~MonotonicTimeBit);
        return;
    }
    // A wall-clock time: as far from now on the monotonic clock as it is on the wall clock.
    const int64_t wall = static_cast<int64_t>(tv->tv_sec) * 1000000 + tv->tv_usec;
    // Example: a time 2 s past the wall clock, with the monotonic clock at 100000000, gives
    // 102000000; a time already past gives now, so it fires in the next round.
    const int64_t ahead = wall - static_cast<int64_t>(MicrosecondsOf(CLOCK_REALTIME));
    const uint64_t now = MicrosecondsOf(CLOCK_MONOTONIC);
    event->deadline = ahead <= 0 ? now : now + static_cast<uint64_t>(ahead);
}

bool PulseLoop::DispatchDeferred() {
    bool any = false;
    // By index, since a callback may add slots and move the vector's storage; slots added
    // meanwhile are checked in the same round.
    for (size_t i = 0; i < events_.size(); ++i) {
        Event* e = events_[i].get();
        if (!e->dead && e->kind == Kind::Defer && e->enabled) {
            any = true;
            e->deferCallback(&api_, reinterpret_cast<pa_defer_event*>(e), e->userdata);
        }
    }
    // True keeps Dispatch going another round, so a call that stays enabled repeats until `rounds`
    // runs out.
    return any;
}

bool PulseLoop::AnyDeferred() const {
    for (const auto& e : events_) {
        if (!e->dead && e->kind == Kind::Defer && e->enabled) {
            return true;
        }
    }
    return false;
}

bool PulseLoop::NearestTimer(uint64_t& nearest) const {
    bool any = false;
    for (const auto& e : events_) {
        // nearest is left unchanged when no armed timer exists.
        if (!e->dead && e->kind == Kind::Time && e->armed && (!any || e->deadline < nearest)) {
            nearest = e->deadline;
            any = true;
        }
    }
    return any;
}

bool PulseLoop::DispatchTimers(uint64_t now) {
    bool any = false;
    for (size_t i = 0; i < events_.size(); ++i) {
        Event* e = events_[i].get();
        if (!e->dead && e->kind == Kind::Time && e->armed && e->deadline <= now) {
            any = true;
            // Disarming before the callback keeps a restart made inside it.
            e->armed = false; // a timer fires once unless restarted
            // A copy is handed over, since the callback may restart the event and overwrite given.
            const timeval given = e->given;
            e->timeCallback(&api_, reinterpret_cast<pa_time_event*>(e), &given, e->userdata);
        }
    }
    return any;
}

// One poll of libpulse's files, as it asks for them now, without waiting; true when any was
// ready and dispatched.
bool PulseLoop::DispatchFiles() {
    pollSet_.clear();
    for (const auto& e : events_) {
        // Every slot is reset, so pollIndex marks exactly the io events in this round's set; slots
        // added during the callbacks keep -1.
        e->pollIndex = -1;
        if (!e->dead && e->kind == Kind::Io) {
            e->pollIndex = static_cast<int>(pollSet_.size());
            pollSet_.push_back(pollfd{e->fd, PollFlagsOf(e->events), 0});
        }
    }
    // Zero timeout: only reports what is ready now, never waits.
    const int ready = pollSet_.empty() ? 0 : poll(pollSet_.data(), pollSet_.size(), 0);
    for (size_t i = 0; i < events_.size(); ++i) {
        Event* e = events_[i].get();
        const int index = e->pollIndex;
        e->pollIndex = -1;
        // Skips events freed by an earlier callback of this round and any added since the poll;
        // when poll failed, the loop still clears every pollIndex so those slots can be reused.
        if (ready <= 0 || index < 0 || e->dead ||
            pollSet_[static_cast<size_t>(index)].revents == 0) {
            continue;
        }
        e->ioCallback(&api_, reinterpret_cast<pa_io_event*>(e), e->fd,
                      EventFlagsOf(pollSet_[static_cast<size_t>(index)].revents), e->userdata);
    }
    return ready > 0;
}

// Reads the timer's and the deferred calls' signals that are due, so that they stop making
// fd() readable; Dispatch then does what they stand for.
void PulseLoop::ClearSignals() {
    uint64_t count = 0;
    // Reading the timerfd clears its expiry count, and a set timer that went off is no longer set,
    // so timerAt_ becomes 0.
    if (timerAt_ != 0 && timerAt_ <= Now()) {
        [[maybe_unused]] const ssize_t got = read(timerFd_, &count, sizeof count);
        timerAt_ = 0;
    }
    if (deferSignalled_) {
        // Reading the eventfd resets its counter to zero, so the fd stops being readable.
        [[maybe_unused]] const ssize_t got = read(deferFd_, &count, sizeof count);
        deferSignalled_ = false;
    }
}

void PulseLoop::Dispatch(int rounds) {
    if (dispatching_ || !valid()) {
        return; // called again from a callback: the running dispatch goes on
    }
    dispatching_ = true;
    // Cleared first, so that the signals UpdateWatch sets when this dispatch ends reflect only
    // what is still left.
    ClearSignals();
    for (int round = 0; round < rounds && !quit_; ++round) {
        bool ran = DispatchDeferred();
        const uint64_t now = Now();
        ran = DispatchTimers(now) || ran;
        // While held, the files are not polled; deferred calls and timers still run.
        if (holdUntil_ <= now) {
            holdUntil_ = 0;
            ran = DispatchFiles() || ran;
        }
        if (!ran) {
            break;
        }
    }
    // Cleared before UpdateWatch, which would otherwise return at once.
    dispatching_ = false;
    UpdateWatch();
}

void PulseLoop::Unwatch(Event* event) {
    if (event->watchedFd >= 0) {
        // Fails harmlessly when libpulse closed the file already: closing took it out.
        epoll_ctl(filesFd_, EPOLL_CTL_DEL, event->watchedFd, nullptr);
        event->watchedFd = -1;
        event->watchedEvents = 0;
    }
}

void PulseLoop::UpdateWatch() {
    if (dispatching_ || !valid()) {
        return;
    }
    // Files whose events are gone leave the set first, so that a file number libpulse reused
    // for a new event is then added for that event.
    for (const auto& e : events_) {
        if (e->dead && e->kind == Kind::Io) {
            Unwatch(e.get());
        }
    }
    for (const auto& e : events_) {
        if (e->dead || e->kind != Kind::Io) {
            continue;
        }
        const uint32_t wanted = EpollFlagsOf(e->events);
        // Unchanged entries cost no system call.
        if (e->watchedFd == e->fd && e->watchedEvents == wanted) {
            continue;
        }
        epoll_event watch{};
        watch.events = wanted;
        watch.data.fd = e->fd;
        if (e->watchedFd != e->fd) {
            Unwatch(e.get());
            // When the number is already in the set, the add fails with EEXIST and the entry is
            // changed instead.
            if (epoll_ctl(filesFd_, EPOLL_CTL_ADD, e->fd, &watch) != 0 && errno == EEXIST) {
                epoll_ctl(filesFd_, EPOLL_CTL_MOD, e->fd, &watch);
            }
        } else {
            epoll_ctl(filesFd_, EPOLL_CTL_MOD, e->fd, &watch);
        }
        e->watchedFd = e->fd;
        e->watchedEvents = wanted;
    }

    const uint64_t now = Now();
    if (holdUntil_ != 0 && holdUntil_ <= now) {
        holdUntil_ = 0;
    }
    // Leaving filesFd_ out of watchFd_ while held keeps ready files from waking the program; the
    // timer wakes it when the hold ends.
    const bool watchFiles = holdUntil_ == 0;
    if (watchFiles != filesWatched_) {
        epoll_event watch{};
        watch.events = EPOLLIN;
        watch.data.fd = filesFd_;
        epoll_ctl(watchFd_, watchFiles ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, filesFd_, &watch);
        filesWatched_ = watchFiles;
    }

    uint64_t wake = 0;
    const bool timed = NearestTimer(wake);
    // The earlier of the nearest timer and the end of the hold: a timer at 5000000 and a hold
    // until 4200000 give 4200000.
    if (holdUntil_ != 0 && (!timed || holdUntil_ < wake)) {
        wake = holdUntil_;
    }
    // Reset only when the wake time changes; a zero wake leaves the setting zeroed, which disarms
    // the timer.
    if (wake != timerAt_) {
        // Absolute, on the monotonic clock; a time already past fires at once (zero would
        // disarm the timer, so it becomes one microsecond).
        const uint64_t at = std::max<uint64_t>(wake, 1);
        itimerspec setting{};
        if (wake != 0) {
            // Example: 7250000 µs becomes 7 s and 250000000 ns.
            setting.it_value.tv_sec = static_cast<time_t>(at / 1000000u);
            setting.it_value.tv_nsec = static_cast<long>(at % 1000000u) * 1000;
        }
        timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &setting, nullptr);
        timerAt_ = wake;
    }

    // Signalled once while deferred calls wait; a failed write leaves the flag false, so the next
    // UpdateWatch tries again.
    if (!deferSignalled_ && AnyDeferred()) {
        const uint64_t one = 1;
        deferSignalled_ = write(deferFd_, &one, sizeof one) == sizeof one;
    }
}

bool PulseLoop::Iterate() {
    if (quit_ || !valid()) {
        return false;
    }
    // Anything asked for since the last dispatch is watched before the wait begins.
    UpdateWatch();
    pollfd watch{watchFd_, POLLIN, 0};
    // An interrupted wait counts as a wake-up; the dispatch then finds nothing to run.
    if (poll(&watch, 1, -1) < 0 && errno != EINTR) {
        return false;
    }
    Dispatch();
    return !quit_;
}

void PulseLoop::HoldFilesUntil(uint64_t deadline) {
    // A deadline of 0 or one already past ends the hold at once: UpdateWatch puts the files back
    // in the set.
    holdUntil_ = deadline;
    UpdateWatch();
}

uint64_t PulseLoop::Now() {
    return MicrosecondsOf(CLOCK_MONOTONIC);
}

} // namespace ondrel
