#pragma once

// Reads typed values off the front of a fuzzer's input, zeros once it runs out.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ondrel::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <typename T> T Take() {
        T value{};
        const size_t n = sizeof(T) < size_ ? sizeof(T) : size_;
        if (n > 0) {
            std::memcpy(&value, data_, n);
        }
        data_ += n;
        size_ -= n;
        return value;
    }

    // Up to `count` bytes into `out` (the rest left as it was); how many were copied.
    size_t TakeBytes(uint8_t* out, size_t count) {
        const size_t n = count < size_ ? count : size_;
        if (n > 0) {
            std::memcpy(out, data_, n);
        }
        data_ += n;
        size_ -= n;
        return n;
    }

    size_t remaining() const { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
};

} // namespace ondrel::fuzz
