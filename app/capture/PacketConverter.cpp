/*
 * Converts engine packets to 16-bit stereo at the capture rate, by copying, by converting each
 * frame, or by windowed-sinc resampling. Reset builds a kernel table of Phases + 1 fractional
 * offsets and sizes the history buffers. Convert reads each frame through SampleAt into left_ and
 * right_, and calls Resample after each turn of input. Resample moves position_ across the held
 * input by step_ per output frame, blending two neighbouring kernel rows. It then shifts the
 * remaining history to the front. held_ and position_ carry over between calls, so a stream's
 * packets must come in order after one Reset.
 */
#include "app/capture/PacketConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace ondrel {
namespace {

// Example: 0.5 becomes 16384; 1.0 would be 32768 and is clamped to 32767, so full-scale input
// cannot wrap to negative.
int16_t ToSample(double value) {
    const double scaled = std::round(value * 32768.0);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

void Store(unsigned char* out, int16_t left, int16_t right) {
    const int16_t frame[2] = {left, right};
    std::memcpy(out, frame, sizeof frame); // little-endian on every platform we build for
}

} // namespace

size_t PacketFormat::BytesPerFrame() const {
    const size_t bytes = sample == SampleKind::Int16 ? 2 : sample == SampleKind::Int24 ? 3 : 4;
    return bytes * static_cast<size_t>(channels);
}

bool PacketFormat::IsCaptureFormat() const {
    return rate == CaptureSampleRate && channels == CaptureChannels && sample == SampleKind::Int16;
}

bool PacketFormat::IsSupported() const {
    return rate >= 8000 && rate <= 384000 && channels >= 1 && channels <= 32;
}

void PacketConverter::Reset(const PacketFormat& format) {
    format_ = format;
    // At exactly the capture rate only the sample kind or channels can differ, so no kernel or
    // history is built.
    resampling_ = format.rate != CaptureSampleRate;
    step_ = static_cast<double>(format.rate) / CaptureSampleRate;
    held_ = 0;
    position_ = HalfTaps; // the first output frame sits after a history of silence
    if (!resampling_) {
        return;
    }
    // The cut-off relative to the input rate; the kernel's area is 1, so a tone in the pass
    // band keeps its level.
    const double cutoff = 0.45 * CaptureSampleRate / format.rate;
    kernel_.assign(static_cast<size_t>(Phases + 1) * 2 * HalfTaps, 0.0f);
    for (int phase = 0; phase <= Phases; ++phase) {
        const double fraction = static_cast<double>(phase) / Phases;
        for (int tap = 0; tap < 2 * HalfTaps; ++tap) {
            // Distance from the output instant to input frame `tap` of the window.
            const double t = fraction + (HalfTaps - 1 - tap);
            const double x = 2.0 * cutoff * t;
            const double sinc =
                x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double w = (t + HalfTaps) / (2.0 * HalfTaps); // 0 to 1 across the window
            // Window values that come out negative at the edges through rounding are clamped to
            // zero below.
            const double blackman = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * w) +
                                    0.08 * std::cos(4 * std::numbers::pi * w);
            kernel_[static_cast<size_t>(phase) * 2 * HalfTaps + static_cast<size_t>(tap)] =
                static_cast<float>(2.0 * cutoff * sinc * std::max(blackman, 0.0));
        }
    }
    // left_ and right_ hold ChunkFrames new frames plus history. Convert adds at most their free
    // room per turn, so they never grow after Reset.
    const size_t capacity = ChunkFrames + 4 * HalfTaps;
    left_.assign(capacity, 0.0f);
    right_.assign(capacity, 0.0f);
    held_ = HalfTaps; // silence before the first packet
}

size_t PacketConverter::OutputCapacity(size_t frames) const {
    if (!resampling_) {
        // Pass-through output is 4 bytes per input frame. Example when resampling 4410 frames at
        // 44100 Hz: step_ is 2, so (2205 + 4) × 4 = 8836 bytes, with four frames to spare.
        return frames * 4;
    }
    return (static_cast<size_t>(static_cast<double>(frames) / step_) + 4) * 4;
}

double PacketConverter::SampleAt(const unsigned char* frame, int channel) const {
    if (frame == nullptr) {
        return 0.0;
    }
    const int c = std::min(channel, format_.channels - 1); // mono goes to both sides
    switch (format_.sample) {
    case SampleKind::Int16: {
        int16_t v;
        std::memcpy(&v, frame + 2 * c, 2);
        return v / 32768.0;
    }
    case SampleKind::Int24: {
        const unsigned char* p = frame + 3 * c;
        // The three bytes fill the top of a 32-bit value so the sign bit lands in place, then it
        // is scaled like Int32.
        const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                               static_cast<uint32_t>(p[1]) << 16 |
                                               static_cast<uint32_t>(p[2]) << 24);
        return v / 2147483648.0;
    }
    case SampleKind::Int32: {
        int32_t v;
        std::memcpy(&v, frame + 4 * c, 4);
        return v / 2147483648.0;
    }
    case SampleKind::Float32: {
        float v;
        std::memcpy(&v, frame + 4 * c, 4);
        // A NaN or infinite float becomes silence instead of reaching ToSample.
        return std::isfinite(v) ? static_cast<double>(v) : 0.0;
    }
    }
    return 0.0;
}

size_t PacketConverter::Convert(const unsigned char* data, size_t frames, unsigned char* out) {
    const size_t frameBytes = format_.BytesPerFrame();
    if (!resampling_) {
        // Input already in the capture format is copied byte for byte; other formats at 22050 Hz
        // are converted frame by frame through SampleAt.
        if (format_.IsCaptureFormat()) {
            if (data != nullptr) {
                std::memcpy(out, data, frames * 4);
            } else {
                std::memset(out, 0, frames * 4);
            }
            return frames * 4;
        }
        for (size_t i = 0; i < frames; ++i) {
            const unsigned char* frame = data != nullptr ? data + i * frameBytes : nullptr;
            Store(out + 4 * i, ToSample(SampleAt(frame, 0)), ToSample(SampleAt(frame, 1)));
        }
        return frames * 4;
    }
    size_t written = 0;
    while (frames > 0) {
        // Input goes in turns no larger than the free room in left_. Resample after each turn
        // consumes frames and frees room, so a packet of any length fits.
        const size_t take = std::min(frames, left_.size() - held_);
        for (size_t i = 0; i < take; ++i) {
            const unsigned char* frame = data != nullptr ? data + i * frameBytes : nullptr;
            left_[held_ + i] = static_cast<float>(SampleAt(frame, 0));
            right_[held_ + i] = static_cast<float>(SampleAt(frame, 1));
        }
        held_ += take;
        frames -= take;
        if (data != nullptr) {
            data += take * frameBytes;
        }
        written += Resample(out + written);
    }
    return written;
}

// Makes every output frame whose window lies inside the held input, then keeps only the
// history the next one needs.
size_t PacketConverter::Resample(unsigned char* out) {
    size_t written = 0;
    // An output frame is made only when its whole window, up to base + 32, lies in held input; the
    // rest waits for the next packet.
    while (position_ + HalfTaps < static_cast<double>(held_)) {
        const size_t base = static_cast<size_t>(position_); // window: base - 31 .. base + 32
        // Example: position_ 40.3 gives base 40 and phasePosition 76.8, so phase 76 and mix 0.8
        // blend kernel rows 76 and 77. Row Phases exists so that phase Phases − 1 has a neighbour.
        const double phasePosition = (position_ - static_cast<double>(base)) * Phases;
        const size_t phase = static_cast<size_t>(phasePosition);
        const float mix = static_cast<float>(phasePosition - static_cast<double>(phase));
        const float* k0 = kernel_.data() + phase * 2 * HalfTaps;
        const float* k1 = k0 + 2 * HalfTaps;
        const size_t first = base + 1 - HalfTaps;
        float l = 0.0f, r = 0.0f;
        for (int tap = 0; tap < 2 * HalfTaps; ++tap) {
            const float k = k0[tap] + mix * (k1[tap] - k0[tap]);
            l += k * left_[first + static_cast<size_t>(tap)];
            r += k * right_[first + static_cast<size_t>(tap)];
        }
        Store(out + written, ToSample(l), ToSample(r));
        written += 4;
        position_ += step_;
    }
    // Keep the frames from the next window's first on.
    const size_t keepFrom = std::min(held_, static_cast<size_t>(position_) + 1 - HalfTaps);
    std::memmove(left_.data(), left_.data() + keepFrom, (held_ - keepFrom) * sizeof(float));
    std::memmove(right_.data(), right_.data() + keepFrom, (held_ - keepFrom) * sizeof(float));
    held_ -= keepFrom;
    // position_ moves back by the same count, so it stays measured from left_[0].
    position_ -= static_cast<double>(keepFrom);
    return written;
}

} // namespace ondrel
