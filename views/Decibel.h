#pragma once

// The decibel meter: a row of round lamps per channel, "L" above "R", lit from the left in
// proportion to the channel's level (MeterLevel.h): green, then yellow, then red. The black
// background with the captions and every lamp dark is drawn once per view size into a cache
// and copied in each frame; the lit lamps are drawn over it. Every call takes the one
// DecibelState the caller owns.

#include "dsp/ChannelData.h"
#include "views/Surface.h"

namespace ondrel {

// Where the decibel meter's lamps stand, for one view size.
struct DecibelLayout {
    int spacing = 0;   // step from one lamp's box to the next: trunc(H × 0.1571428)
    int lampSize = 0;  // width and height of a lamp's box: trunc(spacing × 0.363636)
    int lampCount = 0; // lamps per row
    int rowTopL = 0;   // top of the "L" caption: trunc(H × 0.15)
    int rowTopR = 0;   // top of the "R" caption: trunc(H × 0.65)
};

// The decibel meter's state for the whole run: the layout and the background (black, the
// captions and every lamp dark), drawn once per view size.
struct DecibelState {
    DecibelLayout layout;
    Surface cache; // (W + 20) × (H + 20)
    bool hasCache = false;
    int cachedWidth = 0;
    int cachedHeight = 0;
    int backgroundBuilds = 0; // how often the background was drawn
    // Where the last frame lit lamps (left row, right row), each box holding every pixel its
    // lamps touched: only there does that frame differ from the background.
    PixelBox litBoxes[2] = {};
    int lit[2] = {-1, -1}; // how many lamps the last frame lit in each row
};

inline constexpr char DecibelTitle[] = "Brenlow Software Ondrel - Decibel Emulator";

// Rebuilds the background if the size changed, then copies it to `target`.
void DrawDecibelBackground(Surface& target, DecibelState& state, int width, int height);

// The two rows of lamps, left above right, lit in proportion to each channel's level.
// The right channel comes first. `targetHoldsLastFrame` says that `target` still holds this
// meter's previous frame as drawn (same size, nothing drawn over it since): then only the
// lamps lit last time get the background back instead of the whole picture, with exactly the
// same result; and when as many lamps are lit in each row as then, nothing is drawn. Returns
// whether anything was drawn into `target`.
bool DrawDecibel(Surface& target, DecibelState& state, const ChannelData& right,
                 const ChannelData& left, int width, int height, bool targetHoldsLastFrame = false);

} // namespace ondrel
