/*
 * Slot bookkeeping and the mixing step that Add calls after each chunk is taken.
 */
#include "app/capture/StreamMixer.h"

namespace ondrel {

int StreamMixer::Join() {
    for (int i = 0; i < MaxStreams; ++i) {
        if (JoinAt(i)) {
            return i;
        }
    }
    return -1;
}

bool StreamMixer::JoinAt(int slot) {
    // JoinAt refuses a taken slot, so Join returns the lowest free one, and a reused slot starts
    // with nothing pending.
    if (slot < 0 || slot >= MaxStreams || slots_[static_cast<size_t>(slot)].active) {
        return false;
    }
    slots_[static_cast<size_t>(slot)].active = true;
    slots_[static_cast<size_t>(slot)].pending = 0;
    return true;
}

void StreamMixer::Leave(int slot) {
    if (slot >= 0 && slot < MaxStreams) {
        slots_[static_cast<size_t>(slot)].active = false;
        slots_[static_cast<size_t>(slot)].pending = 0;
    }
}

void StreamMixer::Clear() {
    for (Slot& slot : slots_) {
        slot.active = false;
        slot.pending = 0;
    }
}

int StreamMixer::streams() const {
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.active; }));
}

size_t StreamMixer::MixReady() {
    size_t fewest = SlotFrames;
    size_t most = 0;
    for (const Slot& slot : slots_) {
        if (slot.active) {
            fewest = std::min(fewest, slot.pending);
            most = std::max(most, slot.pending);
        }
    }
    // The common part of all slots goes out, or more once the leader is over LagFrames ahead. With
    // pending counts 0 and LagFrames + 30, fewest is 0 and 30 frames go out. With counts 0 and
    // 100, below LagFrames, nothing goes out yet.
    const size_t frames = std::max(fewest, most > LagFrames ? most - LagFrames : 0);
    if (frames == 0) {
        return 0;
    }
    const size_t samples = frames * CaptureChannels;
    std::fill_n(sum_.begin(), samples, 0);
    for (Slot& slot : slots_) {
        if (!slot.active) {
            continue;
        }
        // A slot behind gives only what it holds; the rest of its share counts as silence, since
        // sum_ was zeroed.
        const size_t taken = std::min(slot.pending, frames) * CaptureChannels;
        for (size_t i = 0; i < taken; ++i) {
            sum_[i] += slot.samples[i];
        }
        const size_t left = slot.pending * CaptureChannels - taken;
        // The unmixed rest moves to the front of the slot; the ranges overlap, hence memmove.
        std::memmove(slot.samples.data(), slot.samples.data() + taken, left * sizeof(int16_t));
        slot.pending -= taken / CaptureChannels;
    }
    for (size_t i = 0; i < samples; ++i) {
        // Two streams at 30000 sum to 60000 in int32 and go out clipped as 32767.
        mixed_[i] = static_cast<int16_t>(std::clamp(sum_[i], -32768, 32767));
    }
    return frames;
}

} // namespace ondrel
