/*
 * The queue is a fixed ring of eight header pointers: AddBuffer writes at head_ + count_, Deliver
 * takes from head_, and Stop empties the ring and releases any silence hold.
 */
#include "app/capture/QueuedCaptureDevice.h"

#include <algorithm>
#include <cstring>

namespace ondrel {

int QueuedCaptureDevice::Open(CaptureTarget& target) {
    const int result = OpenResult();
    if (result == CaptureOk) {
        target_ = &target;
    }
    return result;
}

void QueuedCaptureDevice::AddBuffer(CaptureHeader& header) {
    // A buffer added before a successful Open, or while eight already wait, is dropped without the
    // caller being told.
    if (target_ == nullptr || count_ == Capacity) {
        return;
    }
    queue_[(head_ + count_) % Capacity] = &header;
    ++count_;
}

void QueuedCaptureDevice::Stop() {
    hold_.Release();
    started_ = false;
    head_ = 0;
    count_ = 0;
}

bool QueuedCaptureDevice::Deliver(const unsigned char* bytes, size_t count) {
    if (!started_ || count_ == 0 || target_ == nullptr) {
        return false;
    }
    if (hold_.Keeps(bytes, count)) {
        ++keptBack_;
        return true;
    }
    CaptureHeader& header = *queue_[head_];
    head_ = (head_ + 1) % Capacity;
    --count_;
    const size_t filled = std::min<size_t>(count, header.bufferLength);
    std::memcpy(header.data, bytes, filled);
    header.bytesRecorded = static_cast<uint32_t>(filled);
    // Device and program share this thread, so both counts advance together; a later Grant then
    // matches the delivered count.
    hold_.Delivered();
    hold_.Dispatched();
    target_->OnCaptureBuffer(*this, header);
    return true;
}

} // namespace ondrel
