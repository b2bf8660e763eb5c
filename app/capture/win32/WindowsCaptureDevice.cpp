/*
 * Routes capture between a winmm recording device and a WASAPI packet device. Open picks one by
 * the selected source and keeps it in opened_, through which every later call goes. The packet
 * device posts CapturePacketsMessage to window_ when packets are ready, so SetWindow has to come
 * before Open.
 */
#include "app/capture/win32/WindowsCaptureDevice.h"

#include "app/capture/ProgramSessions.h"
#include "app/capture/win32/WasapiPacketStream.h"

namespace ondrel {

// processCapture_ is fixed from the build number at construction; the lambda reads window_ when it
// runs, so a later SetWindow still takes effect.
WindowsCaptureDevice::WindowsCaptureDevice(uint32_t windowsBuild)
    : processCapture_(windowsBuild >= FirstProcessLoopbackBuild),
      playing_(std::make_unique<WasapiPacketStream>(),
               [this] { PostMessageW(window_, CapturePacketsMessage, 0, 0); }) {}

void WindowsCaptureDevice::SetWindow(HWND window) {
    window_ = window;
    recording_.SetWindow(window);
}

int WindowsCaptureDevice::Open(CaptureTarget& target) {
    // One program's sound on an older build fails before any device is touched, and opened_ is
    // cleared so that later calls go to recording_.
    if (source_ == CaptureSource::OneProgram && !processCapture_) {
        opened_ = nullptr;
        return CaptureNotSupported;
    }
    CaptureDevice& device = source_ != CaptureSource::RecordingDevice
                                ? static_cast<CaptureDevice&>(playing_)
                                : static_cast<CaptureDevice&>(recording_);
    device.SelectSource(source_);
    const int result = device.Open(target);
    // A failed open leaves opened_ null, and opened() then falls back to recording_.
    opened_ = result == CaptureOk ? &device : nullptr;
    return result;
}

PlayingPrograms WindowsCaptureDevice::ListPlayingPrograms() {
    if (!processCapture_) {
        return PlayingPrograms{ProgramSupport::OlderWindows, {}};
    }
    PlayingPrograms playing{ProgramSupport::Supported, {}};
    // The success flag is dropped: a failed query gives an empty list that is still marked
    // Supported.
    WasapiPacketStream::ListProgramNames(playing.names);
    return playing;
}

} // namespace ondrel
