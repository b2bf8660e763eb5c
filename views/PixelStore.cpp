/*
 * Keeps a surface's pixels either in own_ or in a block from memory_, with data_ and size_ always
 * naming the one in use. block_ and blockCount_ track the borrowed block so that Assign can reuse
 * it and ReleaseBlock can return it. A copy takes only the pixels, never the PixelMemory.
 */
#include "views/PixelStore.h"

#include <algorithm>

namespace ondrel {

PixelStore::PixelStore(const PixelStore& other)
    : own_(other.data_, other.data_ + other.size_), data_(own_.data()), size_(other.size_) {}

PixelStore& PixelStore::operator=(const PixelStore& other) {
    if (this != &other) {
        // The copy is made before any state changes, so a failed allocation leaves this store as
        // it was.
        std::vector<uint32_t> copy(other.data_, other.data_ + other.size_);
        ReleaseBlock();
        // A copied store keeps its pixels in memory of its own, even when it had a PixelMemory
        // before.
        memory_ = nullptr;
        own_.swap(copy);
        data_ = own_.data();
        size_ = other.size_;
    }
    return *this;
}

PixelStore::~PixelStore() {
    ReleaseBlock();
}

void PixelStore::ReleaseBlock() {
    if (block_ != nullptr) {
        memory_->Release(block_);
        block_ = nullptr;
        blockCount_ = 0;
    }
}

void PixelStore::Assign(size_t count, uint32_t value) {
    if (memory_ != nullptr && count > 0) {
        // An existing block is reused when large enough, and blockCount_ keeps its full length:
        // after Assign(60) on a 100-pixel block, Assign(100) still allocates nothing.
        uint32_t* block = block_ != nullptr && count <= blockCount_ ? block_ : nullptr;
        if (block == nullptr) {
            block = memory_->Allocate(count);
        }
        if (block != nullptr) {
            if (block != block_) {
                ReleaseBlock();
                // Swapping with an empty vector frees own_'s storage, which clear() would keep.
                std::vector<uint32_t>().swap(own_);
                block_ = block;
                blockCount_ = count;
            }
            data_ = block_;
            size_ = count;
            std::fill(data_, data_ + size_, value);
            return;
        }
    }
    // Reached with no PixelMemory, with a count of zero, or when Allocate fails.
    ReleaseBlock();
    own_.assign(count, value); // exactly `count` when it grows, as a new vector would be
    data_ = own_.data();
    size_ = count;
}

void PixelStore::UseMemory(PixelMemory* memory) {
    if (memory == memory_) {
        return;
    }
    // The new block is allocated before the old one is released, because data_ may still point
    // into the old one.
    uint32_t* block = memory != nullptr && size_ > 0 ? memory->Allocate(size_) : nullptr;
    std::vector<uint32_t> own;
    if (block != nullptr) {
        std::copy(data_, data_ + size_, block);
    } else {
        own.assign(data_, data_ + size_);
    }
    ReleaseBlock(); // the old PixelMemory's block, once its pixels are copied out
    memory_ = memory;
    own_.swap(own);
    block_ = block;
    blockCount_ = block != nullptr ? size_ : 0;
    data_ = block != nullptr ? block : own_.data();
}

void PixelStore::AwaitWritable() const {
    if (block_ != nullptr) {
        memory_->AwaitWritable(block_);
    }
}

} // namespace ondrel
