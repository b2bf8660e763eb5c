#pragma once

// Where a surface keeps its pixels: in memory of its own, or in blocks from a PixelMemory, such
// as memory a window system shares with the program, where a picture drawn is shown with no
// copy of it made.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondrel {

class PixelMemory {
public:
    virtual ~PixelMemory() = default;
    // A block of `count` pixels, or nullptr when none can be had.
    virtual uint32_t* Allocate(size_t count) = 0;
    // Gives back a block Allocate returned.
    virtual void Release(uint32_t* block) = 0;
    // Returns once `block` may be written: whoever reads it (a picture being shown from it)
    // has finished.
    virtual void AwaitWritable(uint32_t* block) = 0;
};

// An array of pixels that can live in a PixelMemory's blocks, falling back on memory of its own
// whenever the PixelMemory has none. A copy always keeps its pixels in memory of its own.
class PixelStore {
public:
    PixelStore() = default;
    PixelStore(const PixelStore& other);
    PixelStore& operator=(const PixelStore& other);
    ~PixelStore();

    // Makes the pixels `count` words, all `value`; the block or vector in use is kept when it
    // is large enough, so the same size again allocates nothing.
    void Assign(size_t count, uint32_t value);

    // Moves the pixels, unchanged, into a block of `memory` (nullptr: into memory of the
    // store's own); later blocks come from it too. The PixelMemory must outlive its use here:
    // call UseMemory(nullptr) before it goes.
    void UseMemory(PixelMemory* memory);

    // Returns once the pixels may be written (see PixelMemory::AwaitWritable).
    void AwaitWritable() const;

    uint32_t* data() { return data_; }
    const uint32_t* data() const { return data_; }
    size_t size() const { return size_; }
    uint32_t& operator[](size_t i) { return data_[i]; }
    uint32_t operator[](size_t i) const { return data_[i]; }

private:
    void ReleaseBlock();

    std::vector<uint32_t> own_;
    PixelMemory* memory_ = nullptr;
    uint32_t* block_ = nullptr;
    size_t blockCount_ = 0;
    uint32_t* data_ = nullptr;
    size_t size_ = 0;
};

} // namespace ondrel
