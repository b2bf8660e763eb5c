#pragma once

#include "dsp/SampleBlock.h"
#include "views/Surface.h"

#include <array>

namespace ondrel {

// What the oscilloscope's last frame showed: the row of each of its 512 points, at a size and
// display scale. Its picture depends on nothing else.
struct ScopeState {
    std::array<int, 512> rows{};
    int width = -1;
    int height = -1;
    int scale = 0;
};

// The oscilloscope: frames 0 to 255 of the block as a white trace per channel, left in the
// left half and right in the right half, a grey divider between them, and captions when the
// view is larger than 300 × 100. `targetHoldsLastFrame` says that `target` still holds the
// last frame drawn with `state`: when this frame's points fall on the same rows, nothing is
// drawn. Returns whether anything was drawn into `target`.
bool DrawScope(Surface& target, ScopeState& state, const SampleBlock& samples, int width,
               int height, bool targetHoldsLastFrame);

// One frame drawn whole, with no frame before it.
inline void DrawScope(Surface& target, const SampleBlock& samples, int width, int height) {
    ScopeState state;
    DrawScope(target, state, samples, width, height, false);
}

} // namespace ondrel
