#include "app/capture/pulse/PulseLoop.h"

#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace ondrel {
namespace {

// libpulse marks a time that counts on the monotonic clock by this bit in tv_usec; times
// without it are wall-clock times. (Its own loops and the language bindings read it the same
// way; it is not in the public headers.)
constexpr long MonotonicTimeBit = 1L << 30;

uint64_t MicrosecondsOf(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

short PollFlagsOf(pa_io_event_flags_t events) {
    return static_cast<short>(((events & PA_IO_EVENT_INPUT) ? POLLIN : 0) |
                              ((events & PA_IO_EVENT_OUTPUT) ? POLLOUT : 0) |
                              ((events & PA_IO_EVENT_HANGUP) ? POLLHUP : 0) |
                              ((events & PA_IO_EVENT_ERROR) ? POLLERR : 0));
}

pa_io_event_flags_t EventFlagsOf(short revents) {
    return static_cast<pa_io_event_flags_t>(
        ((revents & POLLIN) ? PA_IO_EVENT_INPUT : 0) |
        ((revents & POLLOUT) ? PA_IO_EVENT_OUTPUT : 0) |
        ((revents & POLLHUP) ? PA_IO_EVENT_HANGUP : 0) |
        ((revents & (POLLERR | POLLNVAL)) ? PA_IO_EVENT_ERROR : 0));
}

} // namespace

PulseLoop::PulseLoop() {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    api_.userdata = this;

    // The opaque event types of libpulse stand for our Event: a pointer goes out as theirs and
    // comes back as ours.
    api_.io_new = [](pa_mainloop_api* a, int fd, pa_io_event_flags_t events, pa_io_event_cb_t cb,
                     void* userdata) {
        Event* e = Of(a).NewEvent(Kind::Io, userdata);
        e->fd = fd;
        e->events = events;
        e->ioCallback = cb;
        return reinterpret_cast<pa_io_event*>(e);
    };
    api_.io_enable = [](pa_io_event* e, pa_io_event_flags_t events) {
        reinterpret_cast<Event*>(e)->events = events;
    };
    api_.io_free = [](pa_io_event* e) {
        Event* event = reinterpret_cast<Event*>(e);
        event->loop->FreeEvent(event);
    };
    api_.io_set_destroy = [](pa_io_event* e, pa_io_event_destroy_cb_t cb) {
        reinterpret_cast<Event*>(e)->ioDestroy = cb;
    };

    api_.time_new = [](pa_mainloop_api* a, const timeval* tv, pa_time_event_cb_t cb,
                       void* userdata) {
        Event* e = Of(a).NewEvent(Kind::Time, userdata);
        e->timeCallback = cb;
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

    api_.quit = [](pa_mainloop_api* a, int) { Of(a).quit_ = true; };
}

PulseLoop::~PulseLoop() {
    for (size_t i = 0; i < events_.size(); ++i) {
        if (!events_[i]->dead) {
            FreeEvent(events_[i].get());
        }
    }
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
}

PulseLoop::Event* PulseLoop::NewEvent(Kind kind, void* userdata) {
    Event* slot = nullptr;
    for (const auto& e : events_) {
        // A slot freed in this round may still be looked at by the dispatch: reuse only slots
        // that are out of it.
        if (e->dead && e->pollIndex < 0) {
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
    slot->dead = false;
    slot->userdata = userdata;
    return slot;
}

void PulseLoop::FreeEvent(Event* event) {
    if (event->dead) {
        return;
    }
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
    event->armed = tv != nullptr;
    if (tv == nullptr) {
        return;
    }
    event->given = *tv;
    if (tv->tv_usec & MonotonicTimeBit) {
        event->deadline = static_cast<uint64_t>(tv->tv_sec) * 1000000u +
                          static_cast<uint64_t>(tv->tv_usec & ~MonotonicTimeBit);
        return;
    }
    // A wall-clock time: as far from now on the monotonic clock as it is on the wall clock.
    const int64_t wall = static_cast<int64_t>(tv->tv_sec) * 1000000 + tv->tv_usec;
    const int64_t ahead = wall - static_cast<int64_t>(MicrosecondsOf(CLOCK_REALTIME));
    const uint64_t now = MicrosecondsOf(CLOCK_MONOTONIC);
    event->deadline = ahead <= 0 ? now : now + static_cast<uint64_t>(ahead);
}

bool PulseLoop::DispatchDeferred() {
    bool any = false;
    for (size_t i = 0; i < events_.size(); ++i) {
        Event* e = events_[i].get();
        if (!e->dead && e->kind == Kind::Defer && e->enabled) {
            any = true;
            e->deferCallback(&api_, reinterpret_cast<pa_defer_event*>(e), e->userdata);
        }
    }
    return any;
}

int PulseLoop::PollTimeout(uint64_t now) const {
    bool any = false;
    uint64_t nearest = 0;
    for (const auto& e : events_) {
        if (!e->dead && e->kind == Kind::Time && e->armed && (!any || e->deadline < nearest)) {
            nearest = e->deadline;
            any = true;
        }
    }
    if (!any) {
        return -1;
    }
    if (nearest <= now) {
        return 0;
    }
    // Rounded up: a wake-up a little early would only wait again.
    return static_cast<int>(std::min<uint64_t>((nearest - now + 999) / 1000, INT_MAX));
}

void PulseLoop::DispatchTimers(uint64_t now) {
    for (size_t i = 0; i < events_.size(); ++i) {
        Event* e = events_[i].get();
        if (!e->dead && e->kind == Kind::Time && e->armed && e->deadline <= now) {
            e->armed = false; // a timer fires once unless restarted
            const timeval given = e->given;
            e->timeCallback(&api_, reinterpret_cast<pa_time_event*>(e), &given, e->userdata);
        }
    }
}

void PulseLoop::DispatchFiles() {
    for (size_t i = 0; i < events_.size(); ++i) {
        Event* e = events_[i].get();
        const int index = e->pollIndex;
        e->pollIndex = -1;
        if (index < 0 || e->dead || pollSet_[static_cast<size_t>(index)].revents == 0) {
            continue;
        }
        e->ioCallback(&api_, reinterpret_cast<pa_io_event*>(e), e->fd,
                      EventFlagsOf(pollSet_[static_cast<size_t>(index)].revents), e->userdata);
    }
}

bool PulseLoop::Iterate() {
    if (quit_ || !valid()) {
        return false;
    }
    if (DispatchDeferred()) {
        return !quit_;
    }
    pollSet_.clear();
    pollSet_.push_back(pollfd{wakeFd_, POLLIN, 0});
    for (const auto& e : events_) {
        e->pollIndex = -1;
        if (!e->dead && e->kind == Kind::Io) {
            e->pollIndex = static_cast<int>(pollSet_.size());
            pollSet_.push_back(pollfd{e->fd, PollFlagsOf(e->events), 0});
        }
    }
    const int ready =
        poll(pollSet_.data(), pollSet_.size(), PollTimeout(MicrosecondsOf(CLOCK_MONOTONIC)));
    if (ready < 0) {
        for (const auto& e : events_) {
            e->pollIndex = -1;
        }
        return errno == EINTR;
    }
    if (pollSet_[0].revents != 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(wakeFd_, &count, sizeof count);
    }
    DispatchTimers(MicrosecondsOf(CLOCK_MONOTONIC));
    DispatchFiles();
    return !quit_;
}

void PulseLoop::Wakeup() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

} // namespace ondrel
