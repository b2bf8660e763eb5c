#pragma once

// A PixelMemory of heap blocks that keeps count: which blocks are out, how many were handed
// out, and the waits asked for. With `refuse`, it has no blocks to give.

#include "views/PixelStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace ondrel {

class HeapPixelMemory : public PixelMemory {
public:
    uint32_t* Allocate(size_t count) override {
        if (refuse) {
            return nullptr;
        }
        ++allocations;
        blocks.push_back(std::make_unique<uint32_t[]>(count));
        return blocks.back().get();
    }
    void Release(uint32_t* block) override {
        const auto it = std::find_if(blocks.begin(), blocks.end(),
                                     [block](const auto& b) { return b.get() == block; });
        ASSERT_NE(it, blocks.end()) << "a block released that is not out";
        blocks.erase(it);
    }
    void AwaitWritable(uint32_t* block) override { awaited.push_back(block); }
    bool Holds(const uint32_t* pixels) const {
        return std::any_of(blocks.begin(), blocks.end(),
                           [pixels](const auto& b) { return b.get() == pixels; });
    }

    bool refuse = false;
    int allocations = 0;
    std::vector<std::unique_ptr<uint32_t[]>> blocks; // out now
    std::vector<uint32_t*> awaited;
};

} // namespace ondrel
