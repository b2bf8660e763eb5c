#pragma once

// One row of a picture reduced or enlarged to another width by a fixed pattern: target pixel
// i is source pixel first[i] ORed with source pixel last[i] (the same one, when a target pixel
// covers a single source pixel). The trace shows its history this way every frame, so the
// pattern is planned once per width and a row is then gathered eight target pixels at a time
// with vector shuffles where the processor has them (AVX2), one by one elsewhere; both give
// the same pixels.

#include <cstdint>
#include <vector>

namespace ondrel {

class RowGather {
public:
    // first and last hold `count` source indices each, ascending, with first[i] <= last[i]
    // < sourceWidth. `vector` false keeps to the pixel-by-pixel path (for comparing them).
    void Plan(const int* first, const int* last, int count, int sourceWidth, bool vector = true);

    // to[i] = from[first[i]] | from[last[i]] for every planned target pixel; from holds
    // sourceWidth pixels.
    void Run(const uint32_t* from, uint32_t* to) const;

    bool vectorised() const { return !groups_.empty(); }

private:
    // Up to eight consecutive target pixels whose sources lie within eight consecutive source
    // pixels: one load, two shuffles, one OR and one store.
    struct Group {
        alignas(32) int32_t first[8];
        alignas(32) int32_t last[8];
        alignas(32) int32_t mask[8]; // lanes to store when the row ends within the group
        int target = 0;
        int source = 0;
        bool whole = true; // eight lanes fit in the row: the next group overwrites the spare ones
    };

    void RunVector(const uint32_t* from, uint32_t* to) const;

    std::vector<Group> groups_;
    std::vector<int> first_, last_;
};

} // namespace ondrel
