#include "views/Trace.h"

#include "views/Captions.h"
#include "views/ViewLimits.h"

#include <algorithm>
#include <cmath>

namespace ondrel {
namespace {

constexpr int W = TraceState::HistoryWidth;
constexpr int H = TraceState::HistoryHeight;
// Rows of the divider line: a pen of width 5 centred on row 257.
constexpr int DividerTop = 255;
constexpr int DividerBottom = 260;

// Ring column `column` (0 to 639): 512 contiguous pixels, top row first.
uint32_t* RingColumn(Surface& ring, int column) {
    return ring.pixels() + static_cast<size_t>(column) * H;
}

// Reduces the rows of ring column `column` (0 to 639) that lie in [top, bottom) of the
// history to the scaled height: every scaled row whose source rows meet them, in both copies
// of the scaled column.
void ScaleColumn(TraceState& state, int column, int top, int bottom) {
    const int rows = state.scaledHeight;
    const bool orRows = state.scaledMode == StretchMode::WhiteOnBlack && rows < H;
    const uint32_t* ring = RingColumn(state.ring, column);
    uint32_t* scaled = state.scaled.pixels() + column;
    const size_t scaledStride = 2 * W;
    for (int dy = 0; dy < rows; ++dy) {
        const int first = state.rowStart[dy];
        const int last = orRows ? state.rowStart[dy + 1] : first + 1;
        if (last <= top || first >= bottom) {
            continue;
        }
        uint32_t pixel = ring[first];
        for (int r = first + 1; r < last; ++r) {
            pixel |= ring[r];
        }
        scaled[dy * scaledStride] = scaled[dy * scaledStride + W] = pixel;
    }
}

// Makes the scaled columns fit a view `height` rows high drawn in `mode`, rebuilding them all
// when either changed; false when the scaled copy is already up to date for them.
bool FitScaledColumns(TraceState& state, int height, StretchMode mode) {
    if (state.scaledHeight == height && state.scaledMode == mode) {
        return false;
    }
    state.scaledHeight = height;
    state.scaledMode = mode;
    Surface::StretchStarts(state.rowStart, height, H);
    state.scaled.Resize(2 * W, height);
    for (int column = 0; column < W; ++column) {
        ScaleColumn(state, column, 0, H);
    }
    return true;
}

// Plans the reduction of the scaled columns to a view `width` columns wide for this mode.
void PlanColumns(TraceState& state, int width, bool orColumns) {
    state.columnTarget = width;
    state.columnOr = orColumns;
    Surface::StretchStarts(state.columnStart, width, W);
    // At most two source columns per target column (or one, when not ORed): first and last.
    if (!orColumns || W <= 2 * width) {
        std::vector<int> last(state.columnStart.begin(), state.columnStart.end() - 1);
        for (int dx = 0; dx < width && orColumns; ++dx) {
            last[dx] = state.columnStart[dx + 1] - 1;
        }
        state.columns.Plan(state.columnStart.data(), last.data(), width, W, state.vectorColumns);
        state.columnsPlanned = true;
    } else {
        state.columnsPlanned = false;
    }
}

// Draws the scaled columns in age order onto (0,0)-(width, height) of `target`, reducing them
// to the view's width: exactly what a StretchBlt of the whole history would draw.
void DrawScaledColumns(Surface& target, TraceState& state, int width) {
    const bool orColumns = state.scaledMode == StretchMode::WhiteOnBlack && width < W;
    if (state.columnTarget != width || state.columnOr != orColumns) {
        PlanColumns(state, width, orColumns);
    }
    const int rows = std::min(state.scaledHeight, target.height());
    const int columns = std::min(width, target.width());
    const bool orRows = state.scaledMode == StretchMode::WhiteOnBlack && state.scaledHeight < H;
    const int* start = state.columnStart.data();
    target.ForgetDeviceDetail(PixelBox{0, 0, columns, rows});
    for (int dy = 0; dy < rows; ++dy) {
        const uint32_t* from =
            state.scaled.pixels() + static_cast<size_t>(dy) * (2 * W) + state.newest + 1;
        uint32_t* to = target.pixels() + static_cast<size_t>(dy) * target.width();
        if (dy > 0 && !orRows && state.rowStart[dy] == state.rowStart[dy - 1]) {
            // An enlarged row repeats the one above it.
            std::copy(to - target.width(), to - target.width() + columns, to);
            continue;
        }
        if (state.columnsPlanned && columns == width) {
            // Each row lies in pages of its own, where the processor's own prefetching starts
            // afresh: ask for the next row while this one is gathered.
            if (dy + 1 < rows) {
                for (int c = 0; c < W; c += 16) {
                    __builtin_prefetch(from + 2 * W + c);
                }
            }
            state.columns.Run(from, to);
            continue;
        }
        for (int dx = 0; dx < columns; ++dx) {
            uint32_t pixel = from[start[dx]];
            for (int c = start[dx] + 1; orColumns && c < start[dx + 1]; ++c) {
                pixel |= from[c];
            }
            to[dx] = pixel;
        }
    }
}

} // namespace

Colour TraceColour(double coefficient) {
    const double b = std::ceil(std::fabs(coefficient) * 60);
    if (!(b >= 0)) {
        return Black; // NaN
    }
    if (b >= 766) {
        return White;
    }
    const unsigned level = static_cast<unsigned>(b);
    if (level <= 255) {
        return Rgb(0, 0, level);
    }
    if (level <= 510) {
        return Rgb(0, level - 255, 255);
    }
    return Rgb(level - 510, 255, 255);
}

Colour TraceState::HistoryPixel(int x, int y) const {
    if (!created || x < 0 || x >= W || y < 0 || y >= H) {
        return Black;
    }
    return ring.GetPixel(y, (newest + 1 + x) % W);
}

void TraceState::CopyHistory(Surface& to) const {
    const int across = std::min(W, to.width()), down = std::min(H, to.height());
    to.ForgetDeviceDetail(PixelBox{0, 0, across, down});
    for (int x = 0; x < across; ++x) {
        const uint32_t* from =
            created ? ring.pixels() + static_cast<size_t>((newest + 1 + x) % W) * H : nullptr;
        for (int y = 0; y < down; ++y) {
            to.pixels()[static_cast<size_t>(y) * to.width() + x] =
                from != nullptr ? from[y] : PixelOf(Black);
        }
    }
}

bool DrawTrace(Surface& target, TraceState& state, const ChannelData& left,
               const ChannelData& right, int width, int height, bool targetHoldsLastFrame) {
    const int w = ClampViewDimension(width), h = ClampViewDimension(height);
    Surface& ring = state.ring;
    if (!state.created) {
        // A black history whose every column already carries the divider, as the first
        // frame's divider line across the whole picture leaves it.
        ring.Resize(H, W);
        ring.FillRect(DividerTop, 0, DividerBottom, W, DividerColour);
        state.newest = W - 1;
        state.created = true;
    }

    // The oldest column's place takes the new frame: the left channel from row 256 up, the
    // right from row 511 up, row 0 black.
    const int previous = state.newest;
    state.newest = (state.newest + 1) % W;
    uint32_t* column = RingColumn(ring, state.newest);
    column[0] = PixelOf(Black);
    for (int k = 0; k < 256; ++k) {
        column[256 - k] = PixelOf(TraceColour(left[k]));
    }
    for (int k = 1; k < 256; ++k) {
        column[512 - k] = PixelOf(TraceColour(right[k]));
    }
    // Compared with the column before it while that still shows its data (the first frame's
    // column follows the created history, never alike).
    const uint32_t* before = RingColumn(ring, previous);
    const bool alike = state.drawnWidth >= 0 && std::equal(column, column + H, before);
    state.steadyFrames = alike ? std::min(state.steadyFrames + 1, W) : 0;
    // The column that was newest now shows the divider over its data, like every older one.
    std::fill(RingColumn(ring, previous) + DividerTop, RingColumn(ring, previous) + DividerBottom,
              PixelOf(DividerColour));

    // Scaling the whole history onto the view, by the target's stretch mode: only the two
    // columns this frame changed are reduced to the view's height anew.
    bool redraw = true;
    if (w > 0 && h > 0) {
        if (FitScaledColumns(state, h, target.stretchMode())) {
            state.drawnWidth = -1; // rebuilt: drawn anew below
        } else {
            ScaleColumn(state, previous, DividerTop, DividerBottom);
            ScaleColumn(state, state.newest, 0, H);
        }
        // Every column alike, this frame's and the last frame's history too: the picture is
        // the last one, which the target still holds.
        redraw = !(targetHoldsLastFrame && state.steadyFrames >= W && state.drawnWidth == w &&
                   state.drawnHeight == h && state.drawnMode == target.stretchMode());
        if (redraw) {
            DrawScaledColumns(target, state, w);
        }
    }
    state.drawnWidth = w;
    state.drawnHeight = h;
    state.drawnMode = target.stretchMode();

    if (redraw && h > 80) {
        DrawChannelCaptions(target, 20, 12, 20, (h - 6) / 2 + 14);
    }
    return redraw;
}

} // namespace ondrel
