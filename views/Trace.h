#pragma once

// The trace: a scrolling spectrogram of the last 640 frames, the left channel above the divider
// and the right below, scaled to the view. DrawTrace adds the frame's coefficients as the
// newest column of a history made once and kept for the whole run (never rebuilt, whatever the
// view size), then draws the history scaled into the view.

#include "dsp/ChannelData.h"
#include "views/RowGather.h"
#include "views/Surface.h"

#include <vector>

namespace ondrel {

// The trace's history: the last 640 frames as columns of 512 rows, kept for the whole run
// once made. Column 639 is the newest frame, column 0 the oldest.
//
// Scrolling the picture by a column every frame would move all of it; instead the columns
// live in a ring. The ring is held transposed, one ring column per row of its picture, so that
// a frame writes its column as one contiguous run and reading a column back for scaling is
// contiguous too. The pixels shown are exactly those of a picture scrolled in place.
struct TraceState {
    static constexpr int HistoryWidth = 640;
    static constexpr int HistoryHeight = 512;

    bool created = false;
    Surface ring;   // 512 × 640: row c is ring column c
    int newest = 0; // ring column of the newest frame, 0 to 639

    // The history scaled to the view's height, column by column. Scaling combines rows and
    // columns separately (a plain pick, or an OR of the rows or columns a target pixel covers),
    // so each column is reduced to the view's height once, when it changes, and a frame then
    // only reduces the columns to the view's width. Its ring is held twice side by side (not
    // transposed), so the 640 columns in age order are one contiguous window of every row.
    // Rebuilt whole when the height or the stretch mode changes.
    Surface scaled; // 2 × 640 columns, the view's height
    int scaledHeight = -1;
    StretchMode scaledMode = StretchMode::Plain;
    std::vector<int> rowStart;    // source row of each scaled row (Surface::StretchStarts)
    std::vector<int> columnStart; // source column of each target column
    int columnTarget = -1;
    bool columnOr = false;
    // When each target column takes at most two source columns: the planned gather of a row.
    RowGather columns;
    bool columnsPlanned = false;
    bool vectorColumns = true; // false keeps to the pixel-by-pixel gather

    // How many frames in a row brought a column equal to the one before it (held at most at
    // HistoryWidth). Once every column of the history came from such a run, the picture no
    // longer changes while the run goes on (at rest: silence, the history all black).
    int steadyFrames = 0;
    // The view the picture was last drawn at, and whether that picture was of a steady history.
    int drawnWidth = -1;
    int drawnHeight = -1;
    StretchMode drawnMode = StretchMode::Plain;

    // The pixel at (x, y) of the 640 × 512 history in age order.
    Colour HistoryPixel(int x, int y) const;
    // The whole history in age order onto (0, 0)-(640, 512) of `to`, clipped by its size.
    void CopyHistory(Surface& to) const;
};

// The colour of one coefficient: a ramp from black through blue and cyan to white.
Colour TraceColour(double coefficient);

// Moves the history on by one frame, writes this frame's coefficients into its newest column
// (left channel in the upper half, right in the lower, a grey divider between the halves in
// every older column), and scales the whole history onto (0,0)-(w,h) of `target` by the
// target's stretch mode, then the captions. `targetHoldsLastFrame` says that `target` still
// holds the last frame this state drew: when the history is steady (every column alike, as at
// rest) and the view unchanged, that frame is this one, and the target is left as it is.
// Returns whether anything was drawn into `target`.
bool DrawTrace(Surface& target, TraceState& state, const ChannelData& left,
               const ChannelData& right, int width, int height, bool targetHoldsLastFrame = false);

} // namespace ondrel
