#pragma once

#include "dsp/ChannelData.h"

namespace ondrel {

// Smoothing modes (Settings::LevelSmooth).
inline constexpr int SmoothOff = 0;
inline constexpr int SmoothMeanFall = 1;  // fall by a share of the mean of old and new
inline constexpr int SmoothFixedFall = 2; // fall by a fixed step, never below zero

// Lets each value of `left` and `right` rise at once but fall back gently against the
// previous frame's values in `history`, comparing signed values index by index:
//
//   mode 1: where H > X, X = H - (H + X) / m with m = 4 × decreaseQuantity + 4;
//   mode 2: where H > X, X = H - d with d = 0.5 - 0.25 × decreaseQuantity; then X = max(X, 0).
//
// Any other mode leaves the values as they are. decreaseQuantity is 0 (fast) or 1 (slow) from
// the options window. Other values come only from an edited settings file; they follow the same
// formulas as long as those make a level fall, and silence must always bring every level back
// to zero, so:
//   mode 1: a quantity below 0 (divisor 0 or less: a level would stand, turn infinite or grow)
//           falls as fast (0); one above 15 (divisor above 64: a level would stand for minutes)
//           falls as slow (1);
//   mode 2: a quantity above 1 (step 0 or less: a level would stand or grow) falls as slow (1).
// Allocates nothing.
void SmoothBins(ChannelData& left, ChannelData& right, const BinHistory& history, int levelSmooth,
                int decreaseQuantity);

// The divisor of mode 1 and the step of mode 2 that SmoothBins uses for `decreaseQuantity`.
double MeanFallDivisor(int decreaseQuantity);
double FixedFallStep(int decreaseQuantity);

} // namespace ondrel
