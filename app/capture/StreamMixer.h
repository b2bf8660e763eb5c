#pragma once

// The streams of one program's sound, summed into one as the sink that plays them mixes them.
// A program (a browser, a game) may play several streams at once and open new ones; the server
// hands each of them over separately, in the capture format, at about the same moments (one
// sink's clock drives them all).
//
// Each stream's sound waits in its slot until every stream has given as much, then the common
// part goes out, summed, clipped to 16 bits. A stream that gives nothing for a while (paused,
// or ending) would hold the others back: once another stream is LagFrames ahead of it, the
// excess goes out with the missing stream counted as silence. One stream alone goes out as it
// comes, without a copy.
//
// Everything runs on the one thread that adds the sound, joins and leaves included; nothing
// locks or allocates.

#include "dsp/CaptureFormat.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ondrel {

class StreamMixer {
public:
    static constexpr int MaxStreams = 8;
    static constexpr size_t FrameBytes = 2 * CaptureChannels;
    // How far one stream may run ahead of another that gives nothing: two buffers (46 ms).
    static constexpr size_t LagFrames = 2 * CaptureBufferBytes / FrameBytes;

    // A new stream's slot, or -1 when MaxStreams streams are mixed already.
    int Join();
    // A new stream in `slot`, chosen by the caller (false when it is taken or out of range).
    bool JoinAt(int slot);
    // The stream of `slot` ended: what it gave and was not mixed yet is dropped.
    void Leave(int slot);
    // No stream.
    void Clear();
    int streams() const;

    // `bytes` of the sound of the stream in `slot` (a trailing part of a frame is ignored);
    // what can be mixed now goes to `out(const unsigned char* data, size_t bytes)`, in order.
    template <typename Out> void Add(int slot, const unsigned char* data, size_t bytes, Out&& out) {
        if (slot < 0 || slot >= MaxStreams || !slots_[static_cast<size_t>(slot)].active) {
            return;
        }
        size_t frames = bytes / FrameBytes;
        if (streams() == 1) {
            out(data, frames * FrameBytes);
            return;
        }
        while (frames > 0) {
            const size_t step = std::min(frames, ChunkFrames);
            Take(slots_[static_cast<size_t>(slot)], data, step);
            if (const size_t mixed = MixReady(); mixed > 0) {
                out(reinterpret_cast<const unsigned char*>(mixed_.data()), mixed * FrameBytes);
            }
            data += step * FrameBytes;
            frames -= step;
        }
    }

private:
    // Sound is taken in chunks of at most this: with LagFrames, a slot never holds more than
    // SlotFrames.
    static constexpr size_t ChunkFrames = 2048;
    static constexpr size_t SlotFrames = LagFrames + ChunkFrames;

    struct Slot {
        bool active = false;
        size_t pending = 0; // frames given, not yet mixed
        std::array<int16_t, SlotFrames * CaptureChannels> samples{};
    };

    static void Take(Slot& slot, const unsigned char* data, size_t frames) {
        std::memcpy(slot.samples.data() + slot.pending * CaptureChannels, data,
                    frames * FrameBytes);
        slot.pending += frames;
    }
    // Mixes what every stream has given, and what one is too far ahead by, into mixed_; the
    // frames mixed.
    size_t MixReady();

    std::array<Slot, MaxStreams> slots_{};
    std::array<int32_t, SlotFrames * CaptureChannels> sum_{};
    std::array<int16_t, SlotFrames * CaptureChannels> mixed_{};
};

} // namespace ondrel
