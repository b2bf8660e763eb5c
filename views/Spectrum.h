#pragma once

// The spectrum analyzer (three grains: detailed, normal and simple): the left channel's
// coefficients as bars in the left half, the right channel's in the right half, each bar
// topped by a peak dot that falls back slowly, in one of nine colour styles. DrawSpectrum
// draws one frame into the BackBuffer from the frame's coefficients; the state it keeps
// (colour cache, peaks, the bars' tops for the next frame's partial clear) lives for the whole
// run in one SpectrumState the caller owns. A BandSize above 0 averages the coefficients into
// bands in place, so the caller's channel data is changed.

#include "dsp/ChannelData.h"
#include "settings/Settings.h"
#include "views/Surface.h"

#include <vector>

namespace ondrel {

// The nine colour styles, the values of DigitalSettings::ColorStyle; a stored value outside
// them (an edited settings file) draws black bars.
enum class SpectrumStyle : int {
    Classic = 0,        // green, then white, yellow, white and red bands by height
    WhiteBlack = 1,     // grey, lighter with height
    WhiteDarkBlack = 2, // darker grey, lighter with height
    Flame = 3,          // one orange
    Splash = 4,         // one blue
    Gradient1 = 5,
    Gradient2 = 6,
    Gradient3 = 7,
    Gradient4 = 8,
};

// The spectrum analyzer's state for the whole run: the gradient column and scale factors built
// for one colour style and size, and the held peaks, which are never reset.
struct SpectrumState {
    int cachedStyle = 0;
    int cachedWidth = 0;
    int cachedHeight = 0;
    bool hasGradientColumn = false;
    std::vector<uint32_t> gradientColumn; // h pixel words, row 0 at the top; new rows black
    int pixelsPerBin = 1;
    double barScale = 0;
    double peakFall = 0;
    int classicLevel[4] = {};
    Colour classicColor[4] = {};
    double peakLeft[256] = {};
    double peakRight[256] = {};
    // Per column of the last frame drawn at drawnWidth × drawnHeight: the highest row its bars
    // and peak dots wrote (drawnHeight where they wrote none). Everything else of the view the
    // frame left black, or covered with its captions and divider, which every frame draws the
    // same.
    std::vector<int> drawnTop;
    std::vector<int> barTop; // this frame's, before it is drawn
    int drawnWidth = -1;
    int drawnHeight = -1;
    // Each bar's height and its peak dot's row, both halves in the order they are drawn: with
    // the size, the colour style and the halves' directions, all a frame's picture depends on.
    // The last frame's are kept to tell a frame that changes nothing.
    std::vector<int> marks;
    std::vector<int> drawnMarks;
    bool drawnLeftMirrored = false;
    bool drawnRightMirrored = false;
};

// The colour of style `style` at `value` pixels above the bottom of a view `height` high;
// refills the classic style's thresholds when `rebuildLevels` is set and the style is Classic.
// Unknown styles give black.
Colour SpectrumColor(SpectrumState& state, int style, int value, int height, bool rebuildLevels);

// Draws both channels' coefficients as bars with peak-hold dots into (0,0)-(w,h) of `target`,
// w × h being digital.DigitalSize. With digital.BandSize N > 0, first averages the magnitudes
// of each band of N coefficients in place (so `left` and `right` are changed).
// `targetHoldsLastFrame` says `target` still holds the last frame this state drew; then only
// what the last bars and dots wrote above the new bars is cleared, instead of the whole view:
// the same pixels. Returns whether the picture in `target` changed: false when it holds this
// state's last frame and this one has the same bars and dots in the same places.
bool DrawSpectrum(Surface& target, SpectrumState& state, ChannelData& left, ChannelData& right,
                  const DigitalSettings& digital, bool targetHoldsLastFrame = false);

} // namespace ondrel
