#pragma once

// The one recording format of the program, named once: 16-bit signed little-endian PCM, two
// channels interleaved left, right, 22050 frames a second, delivered in buffers of 512 frames
// (2048 bytes, 23.2 ms). Everything else about it is derived here.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace ondrel {

inline constexpr int CaptureChannels = 2;
inline constexpr int CaptureSampleRate = 22050;
inline constexpr int CaptureBitsPerSample = 16;
inline constexpr size_t CaptureBufferFrames = 512;

inline constexpr size_t CaptureFrameBytes = CaptureChannels * CaptureBitsPerSample / 8;  // 4
inline constexpr size_t CaptureBufferBytes = CaptureBufferFrames * CaptureFrameBytes;    // 2048
inline constexpr uint32_t CaptureBytesPerSecond = CaptureSampleRate * CaptureFrameBytes; // 88200
// One buffer's sound: 23.2 ms.
inline constexpr auto CaptureBufferPeriod =
    std::chrono::microseconds(1000000LL * CaptureBufferFrames / CaptureSampleRate);

} // namespace ondrel
