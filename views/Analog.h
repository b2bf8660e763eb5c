#pragma once

// The analog meter: two VU needle dials, left channel on the left. Its background (black, the
// dial discs, the coloured scale arcs, the captions) is drawn anti-aliased once per view size
// into a cache and copied in each frame; only the needles are drawn every frame, moving with
// ballistics of their own (fast up, slow down) from positions kept for the whole run. Every
// call takes the one AnalogState the caller owns.

#include "dsp/ChannelData.h"
#include "views/LineBands.h"
#include "views/Surface.h"

namespace ondrel {

// Where the analog meter's dials stand, for one view size.
struct AnalogLayout {
    int pivotLeftX = 0;      // trunc(W × 0.25)
    int pivotRightX = 0;     // trunc(W × 0.75)
    int pivotY = 0;          // trunc(H × 1.25), below the bottom edge
    double needleLength = 0; // H × -1.125: negative, so needles and arcs point upward
};

// The analog meter's state for the whole run: the layout, the background (dial discs,
// scale arcs, captions) drawn once per view size with its needle pen, and the needles'
// positions, which survive size changes and other views.
struct AnalogState {
    AnalogLayout layout;
    Surface cache; // W × H
    bool hasCache = false;
    int cachedWidth = 0;
    int cachedHeight = 0;
    int backgroundBuilds = 0;
    SmoothPen needlePen;
    double needleLeft = 0; // needle units, 0 to 128
    double needleRight = 0;
    // Where the last frame's needles were drawn: boxes (NeedleBands along each needle, the
    // left needle's first) holding every pixel its line touched. Only there does that frame
    // differ from the background.
    static constexpr size_t NeedleBands = LineBandCount;
    PixelBox needleBoxes[2 * NeedleBands] = {};
    size_t needleBoxCount = 0;
    // The needles' end points as the last frame drew them (none before the first frame).
    bool needlesDrawn = false;
    int drawnLeftX = 0, drawnLeftY = 0, drawnRightX = 0, drawnRightY = 0;
};

// Moves a needle one frame toward `target` (0 to 128): up by at most 4 (halving the gap
// once it is 4 or less), down by 2 when at or above it. The caller clamps at 0.
double StepNeedle(double needle, int target);

// The end point of a needle at `value` from a pivot, as the dial draws it.
struct NeedleEnd {
    int x;
    int y;
};
NeedleEnd NeedleEndPoint(const AnalogLayout& layout, int pivotX, double value);

// Rebuilds the background if the size changed, copies it to `target`, and returns the
// needle pen of this size.
const SmoothPen& DrawAnalogBackground(Surface& target, AnalogState& state, int width, int height);

// Both VU dials with their needles, left dial on the left. The right channel comes first.
// `targetHoldsLastFrame` says that `target` still holds this meter's previous frame as drawn
// (same size, nothing drawn over it since): then only the old needles' boxes get the
// background back instead of the whole picture, with exactly the same result. Returns whether
// anything was drawn into `target` (nothing while the needles stay where it last drew them).
bool DrawAnalog(Surface& target, AnalogState& state, const ChannelData& right,
                const ChannelData& left, int width, int height, bool targetHoldsLastFrame = false);

} // namespace ondrel
