#include "views/Decibel.h"

#include "views/MeterLevel.h"
#include "views/ViewLimits.h"

#include <cmath>

namespace ondrel {
namespace {

constexpr int LampPenWidth = 8;
constexpr Colour LitGreen = 1634328; // RGB(24, 240, 24)
constexpr Colour LitYellow = 62194;  // RGB(242, 242, 0)
constexpr Colour LitRed = 242;       // RGB(242, 0, 0)
constexpr Colour DarkGreen = 337925; // RGB(5, 40, 5)
constexpr Colour DarkYellow = 14135; // RGB(55, 55, 0)
constexpr Colour DarkRed = 55;       // RGB(55, 0, 0)

// A lamp: an ellipse drawn with the width-8 pen and the brush of the same colour.
void SelectLamp(Surface& s, Colour colour) {
    s.SelectPen(Pen{LampPenWidth, colour});
    s.SelectBrush(colour);
}

void DrawLamp(Surface& s, const DecibelLayout& layout, int i, int rowTop) {
    const int centre = rowTop + 6;
    const int left = 22 + i * layout.spacing;
    s.Ellipse(left, static_cast<int>(centre - layout.lampSize * 0.5), left + layout.lampSize,
              static_cast<int>(centre + layout.lampSize * 0.5));
}

int YellowFrom(int lampCount) {
    return static_cast<int>(lampCount * 0.5);
}
int RedFrom(int lampCount) {
    return static_cast<int>(lampCount * 0.83);
}

// How many lamps of a row `level` lights: every lamp i below lampCount × level / 256.
int LitLamps(const DecibelLayout& layout, int level) {
    return static_cast<int>(std::ceil(static_cast<double>(layout.lampCount) * level / 256));
}

// Lights a row's first `count` lamps.
void LightRow(Surface& target, const DecibelLayout& layout, int count, int rowTop) {
    SelectLamp(target, LitGreen);
    for (int i = 0; i < count; ++i) {
        if (i == YellowFrom(layout.lampCount)) {
            SelectLamp(target, LitYellow);
        }
        if (i == RedFrom(layout.lampCount)) {
            SelectLamp(target, LitRed);
        }
        DrawLamp(target, layout, i, rowTop);
    }
}

// Every pixel the first `lit` lamps of a row can touch: their boxes and the wide pen around
// them, with room to spare. Empty when none is lit.
PixelBox LitBox(const DecibelLayout& layout, int lit, int rowTop) {
    if (lit <= 0) {
        return {};
    }
    const int centre = rowTop + 6;
    const int reach = LampPenWidth + 2;
    return PixelBox{22 - reach, static_cast<int>(centre - layout.lampSize * 0.5) - reach,
                    22 + (lit - 1) * layout.spacing + layout.lampSize + reach + 1,
                    static_cast<int>(centre + layout.lampSize * 0.5) + reach + 1};
}

// Rebuilds the background if the size or the display scale changed; true when it did.
bool FitBackground(DecibelState& state, int w, int h, int scale) {
    if (state.hasCache && w == state.cachedWidth && h == state.cachedHeight &&
        scale == state.cache.scale()) {
        return false;
    }
    {
        Surface& cache = state.cache;
        state.cachedWidth = w;
        state.cachedHeight = h;
        cache.SetScale(scale);
        cache.Resize(w + 20, h + 20);
        state.hasCache = true;
        ++state.backgroundBuilds;

        DecibelLayout& layout = state.layout;
        layout.spacing = static_cast<int>(h * 0.1571428);
        layout.lampSize = static_cast<int>(layout.spacing * 0.363636);
        layout.rowTopL = static_cast<int>(h * 0.15);
        layout.rowTopR = static_cast<int>(h * 0.65);

        cache.FillRect(0, 0, w, h, Black);
        cache.SelectFont(DefaultGuiFont());
        cache.SetBackgroundColour(Black);
        cache.SetTextColour(White);
        if (h > 40) {
            cache.WriteText(-140 - static_cast<int>(-0.5 * w), 1 - static_cast<int>(-0.38 * h),
                            DecibelTitle);
        }
        cache.WriteText(10, layout.rowTopL, "L");
        cache.WriteText(10, layout.rowTopR, "R");

        layout.lampCount = (w - 40 == 0 || layout.spacing <= 0) ? 0 : (w - 40) / layout.spacing;

        SelectLamp(cache, DarkGreen);
        for (int i = 0; i < layout.lampCount; ++i) {
            if (i == YellowFrom(layout.lampCount)) {
                SelectLamp(cache, DarkYellow);
            } else if (i == RedFrom(layout.lampCount)) {
                SelectLamp(cache, DarkRed);
            }
            DrawLamp(cache, layout, i, layout.rowTopL);
            DrawLamp(cache, layout, i, layout.rowTopR);
        }
    }
    return true;
}

} // namespace

void DrawDecibelBackground(Surface& target, DecibelState& state, int width, int height) {
    const int w = ClampViewDimension(width), h = ClampViewDimension(height);
    FitBackground(state, w, h, target.scale());
    target.BitBlt(0, 0, w, h, state.cache, 0, 0);
}

bool DrawDecibel(Surface& target, DecibelState& state, const ChannelData& right,
                 const ChannelData& left, int width, int height, bool targetHoldsLastFrame) {
    const int w = ClampViewDimension(width), h = ClampViewDimension(height);
    const bool rebuilt = FitBackground(state, w, h, target.scale());
    const DecibelLayout& layout = state.layout;
    const int lit[2] = {LitLamps(layout, MeterLevel(left)), LitLamps(layout, MeterLevel(right))};
    if (targetHoldsLastFrame && !rebuilt && lit[0] == state.lit[0] && lit[1] == state.lit[1]) {
        return false; // the same lamps lit over the same background: the picture it holds
    }
    target.RestoreBackground(state.cache, w, h, state.litBoxes, targetHoldsLastFrame && !rebuilt);
    LightRow(target, layout, lit[0], layout.rowTopL);
    LightRow(target, layout, lit[1], layout.rowTopR);
    state.litBoxes[0] = LitBox(layout, lit[0], layout.rowTopL);
    state.litBoxes[1] = LitBox(layout, lit[1], layout.rowTopR);
    state.lit[0] = lit[0];
    state.lit[1] = lit[1];
    return true;
}

} // namespace ondrel
