#pragma once

// Sound from a server that sends it in pieces of any size, gathered into the program's
// 2048-byte buffers on the GUI thread: the buffers the program added are filled oldest first,
// and each whole one waits to be handed over until the device's dispatch ends.
//
// When more whole buffers come in at one dispatch than the program has queued (after the
// program was held up), a filled buffer not yet handed over takes the newer sound in place of
// the oldest, so the program gets the newest sound, not a backlog. A buffer of pure silence is
// kept back while the program holds the device (SilenceHold.h), but only while every buffer
// filled before it has been handed over. Nothing locks or allocates.

#include "app/capture/CaptureDevice.h"
#include "app/capture/HeaderRing.h"
#include "app/capture/SilenceHold.h"

#include <cstddef>

namespace ondrel {

class BufferGatherer {
public:
    // A buffer the program added.
    void Queue(CaptureHeader& header) { queued_.Push(&header); }
    // `bytes` of sound, or of silence where `data` is null (a hole in the stream).
    void Append(const unsigned char* data, size_t bytes);
    // Hands every whole buffer to `target`, oldest first, as filled by `device`; stops when
    // `target` becomes null (the device stopped from within the target).
    void HandOver(CaptureDevice& device, CaptureTarget* const& target);
    // The program's side of the hold (SilenceHold::Set).
    void HoldSilence(bool hold) { hold_.Set(hold); }
    // A new recording: no buffer queued or filled, nothing gathered, no hold.
    void Restart();
    // Drops the part of a buffer gathered so far (the sound before it is old).
    void DropPartial() { partial_ = 0; }

    // Bytes gathered towards the next buffer.
    size_t partial() const { return partial_; }
    // Whether the last whole buffer was silence kept back: the program is at rest.
    bool resting() const { return kept_; }
    // Whether a whole buffer came in since the last call.
    bool TakeCompleted() {
        const bool completed = completed_;
        completed_ = false;
        return completed;
    }

private:
    void Complete();

    HeaderRing queued_; // added by the program, to be filled
    HeaderRing filled_; // filled, to be handed over
    SilenceHold hold_;
    unsigned char chunk_[CaptureBufferBytes] = {};
    size_t partial_ = 0;
    bool completed_ = false;
    bool kept_ = false;
};

} // namespace ondrel
