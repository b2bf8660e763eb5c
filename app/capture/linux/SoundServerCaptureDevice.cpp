/*
 * Forwards each CaptureDevice call to whichever of its two devices Open chose, held in open_. It
 * also merges their notification files into one epoll set. Source and program selections go to
 * both devices, so either is ready for the next Open. Stop clears open_, which makes the next Open
 * choose a server again.
 */
#include "app/capture/linux/SoundServerCaptureDevice.h"

#include <sys/epoll.h>
#include <unistd.h>

namespace ondrel {
namespace {

// Carried in each epoll event's data, so DispatchReady can tell which device's file became
// readable.
enum : uint32_t { PipeWireReady = 1, PulseReady = 2 };

} // namespace

SoundServerCaptureDevice::SoundServerCaptureDevice(Servers servers) : servers_(servers) {
    // If epoll_create1 fails, or a device gives a negative fd, that file is not watched; its
    // device is then never dispatched from here.
    watchFd_ = epoll_create1(EPOLL_CLOEXEC);
    for (auto [fd, tag] : {std::pair{pipewire_.NotificationFd(), uint32_t{PipeWireReady}},
                           std::pair{pulse_.NotificationFd(), uint32_t{PulseReady}}}) {
        epoll_event watch{};
        watch.events = EPOLLIN;
        watch.data.u32 = tag;
        if (watchFd_ >= 0 && fd >= 0) {
            epoll_ctl(watchFd_, EPOLL_CTL_ADD, fd, &watch);
        }
    }
}

SoundServerCaptureDevice::~SoundServerCaptureDevice() {
    // Stop runs first, so the open device is stopped while both members still exist.
    Stop();
    if (watchFd_ >= 0) {
        close(watchFd_);
    }
}

void SoundServerCaptureDevice::SelectSource(CaptureSource source) {
    pipewire_.SelectSource(source);
    pulse_.SelectSource(source);
}

void SoundServerCaptureDevice::SelectProgram(std::string_view name) {
    pipewire_.SelectProgram(name);
    pulse_.SelectProgram(name);
}

PlayingPrograms SoundServerCaptureDevice::ListPlayingPrograms() {
    // The server recorded from, or the one the next Open would choose.
    if (open_ == &pulse_ || servers_ == Servers::PulseAudioOnly) {
        return pulse_.ListPlayingPrograms();
    }
    PlayingPrograms playing{ProgramSupport::Supported, {}};
    // A false answer means no PipeWire replied; PulseAudio's answer, support status included, is
    // returned instead.
    if (pipewire_.ListPrograms(playing.names)) {
        return playing;
    }
    return pulse_.ListPlayingPrograms();
}

int SoundServerCaptureDevice::Open(CaptureTarget& target) {
    // A second Open without a Stop is refused.
    if (open_ != nullptr) {
        return CaptureAllocated;
    }
    // In PulseAudioOnly mode PipeWire is not tried. When PipeWire's Open fails, its code is
    // dropped and PulseAudio's result is reported.
    if (servers_ == Servers::PipeWireFirst && pipewire_.Open(target) == CaptureOk) {
        open_ = &pipewire_;
        return CaptureOk;
    }
    const int result = pulse_.Open(target);
    if (result == CaptureOk) {
        open_ = &pulse_;
    }
    return result;
}

void SoundServerCaptureDevice::AddBuffer(CaptureHeader& header) {
    if (open_ != nullptr) {
        open_->AddBuffer(header);
    }
}

void SoundServerCaptureDevice::Start() {
    if (open_ != nullptr) {
        open_->Start();
    }
}

void SoundServerCaptureDevice::Stop() {
    if (open_ != nullptr) {
        open_->Stop();
    }
    open_ = nullptr;
}

void SoundServerCaptureDevice::HoldSilence(bool hold) {
    if (open_ != nullptr) {
        open_->HoldSilence(hold);
    }
}

void SoundServerCaptureDevice::DispatchReady() {
    epoll_event ready[2];
    // A zero timeout returns at once; at most two events arrive, one per watched file. With
    // watchFd_ at -1 the call fails and nothing is dispatched.
    const int count = epoll_wait(watchFd_, ready, 2, 0);
    for (int i = 0; i < count; ++i) {
        if (ready[i].data.u32 == PipeWireReady) {
            pipewire_.DispatchReady();
        } else {
            pulse_.DispatchReady();
        }
    }
}

int SoundServerCaptureDevice::reconnects() const {
    // With nothing open, PulseAudio's count is the one reported.
    return open_ == &pipewire_ ? pipewire_.reconnects() : pulse_.reconnects();
}

} // namespace ondrel
