#pragma once

// Converts the packets of a platform's shared audio engine into the capture format: 16-bit
// stereo at 22050 frames a second, interleaved left, right.
//
// An engine that converts by itself (asked for the capture format) delivers that format, which
// passes through as it is. Otherwise the engine's mix format arrives, usually 32-bit float at
// 44100 or 48000 Hz with two or more channels: the first two channels are taken (a mono stream
// goes to both), and the rate is brought to 22050 Hz by a windowed-sinc low-pass resampler
// (cut-off at 0.45 × 22050 Hz, Blackman window, 32 taps each side at the input rate), so that
// sound above the capture format's half rate does not fold back into the spectrum.
//
// Reset allocates every table and buffer the conversion needs; Convert allocates nothing.

#include "app/capture/CaptureDevice.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondrel {

enum class SampleKind { Int16, Int24, Int32, Float32 };

struct PacketFormat {
    int rate = CaptureSampleRate;
    int channels = CaptureChannels;
    SampleKind sample = SampleKind::Int16;

    size_t BytesPerFrame() const;
    bool IsCaptureFormat() const;
    // A format the converter takes: 8000 to 384000 Hz, 1 to 32 channels.
    bool IsSupported() const;
    friend bool operator==(const PacketFormat&, const PacketFormat&) = default;
};

class PacketConverter {
public:
    // Prepares for packets of `format`, which must be supported; forgets earlier input.
    void Reset(const PacketFormat& format);

    // Converts `frames` frames at `data` (nullptr: that many frames of silence) and appends the
    // result, in whole stereo frames of 4 bytes, to `out`, whose capacity must hold
    // OutputCapacity(frames) bytes beyond its size. Returns the bytes appended.
    size_t Convert(const unsigned char* data, size_t frames, unsigned char* out);

    // The most bytes Convert may append for `frames` input frames.
    size_t OutputCapacity(size_t frames) const;

    const PacketFormat& format() const { return format_; }

private:
    static constexpr int HalfTaps = 32;
    static constexpr int Phases = 256;
    static constexpr size_t ChunkFrames = 4096; // input taken per turn of the resampler

    double SampleAt(const unsigned char* frame, int channel) const;
    size_t Resample(unsigned char* out);

    PacketFormat format_;
    bool resampling_ = false;
    double step_ = 1.0; // input frames per output frame
    // The low-pass kernel at Phases + 1 fractional offsets, 2 × HalfTaps taps each.
    std::vector<float> kernel_;
    // Input not yet consumed, left and right, with HalfTaps frames of history before it.
    std::vector<float> left_, right_;
    size_t held_ = 0;       // frames in left_ and right_
    double position_ = 0.0; // of the next output frame, in input frames from left_[0]
};

} // namespace ondrel
