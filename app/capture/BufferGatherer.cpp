#include "app/capture/BufferGatherer.h"

#include <algorithm>
#include <cstring>

namespace ondrel {

void BufferGatherer::Append(const unsigned char* data, size_t bytes) {
    while (bytes > 0) {
        const size_t step = std::min(bytes, sizeof chunk_ - partial_);
        if (data != nullptr) {
            std::memcpy(chunk_ + partial_, data, step);
            data += step;
        } else {
            std::memset(chunk_ + partial_, 0, step);
        }
        partial_ += step;
        bytes -= step;
        if (partial_ == sizeof chunk_) {
            Complete();
            partial_ = 0;
        }
    }
}

// A whole buffer: into the oldest queued buffer, or, when none is queued, into the oldest filled
// one not yet handed over; lost if the program holds every buffer, or if it is silence the
// program holds the device for.
void BufferGatherer::Complete() {
    completed_ = true;
    kept_ = filled_.Empty() && hold_.Keeps(chunk_, sizeof chunk_);
    if (kept_) {
        return;
    }
    CaptureHeader* header = queued_.Pop();
    if (header == nullptr) {
        header = filled_.Pop();
    }
    if (header == nullptr) {
        return;
    }
    const size_t bytes = std::min<size_t>(sizeof chunk_, header->bufferLength);
    std::memcpy(header->data, chunk_, bytes);
    header->bytesRecorded = static_cast<uint32_t>(bytes);
    filled_.Push(header);
}

void BufferGatherer::HandOver(CaptureDevice& device, CaptureTarget* const& target) {
    while (target != nullptr) {
        CaptureHeader* header = filled_.Pop();
        if (header == nullptr) {
            return;
        }
        hold_.Delivered();
        hold_.Dispatched();
        target->OnCaptureBuffer(device, *header);
    }
}

void BufferGatherer::Restart() {
    queued_.Clear();
    filled_.Clear();
    hold_.Restart();
    partial_ = 0;
    completed_ = false;
    kept_ = false;
}

} // namespace ondrel
