#include "views/Scope.h"

#include "views/Captions.h"
#include "views/ViewLimits.h"

namespace ondrel {
namespace {

// ceil(i × w / 512), exact for the non-negative widths the views receive.
int ScopeX(int i, int w) {
    return static_cast<int>((static_cast<long long>(i) * w + 511) / 512);
}

// (s × h) / 65535 + mid, truncating toward zero; wide so that no gain can overflow it, then
// limited to a range that still lies off the view, which clips it.
int ScopeY(int32_t s, int h, int mid) {
    long long y = static_cast<long long>(s) * h / 65535 + mid;
    constexpr long long Far = 1 << 24;
    return static_cast<int>(y < -Far ? -Far : (y > Far ? Far : y));
}

} // namespace

bool DrawScope(Surface& target, ScopeState& state, const SampleBlock& samples, int width,
               int height, bool targetHoldsLastFrame) {
    const int w = ClampViewDimension(width), h = ClampViewDimension(height);
    const int half = w / 2, mid = h / 2;

    std::array<int, 512> rows;
    for (int i = 0; i < 512; ++i) {
        rows[static_cast<size_t>(i)] = ScopeY(samples[i], h, mid); // interleaved: L, R, L, ...
    }
    if (targetHoldsLastFrame && rows == state.rows && w == state.width && h == state.height &&
        target.scale() == state.scale) {
        return false;
    }
    state.rows = rows;
    state.width = w;
    state.height = h;
    state.scale = target.scale();

    target.FillRect(0, 0, w, h, Black);
    target.SelectPen(Pen{1, White});

    target.MoveTo(ScopeX(0, w), rows[0]);
    for (int i = 0; i < 256; ++i) {
        target.LineTo(ScopeX(i, w), rows[static_cast<size_t>(2 * i)]);
    }
    target.MoveTo(half, rows[1]);
    for (int i = 1; i < 256; ++i) {
        target.LineTo(half + ScopeX(i, w), rows[static_cast<size_t>(2 * i + 1)]);
    }

    target.SelectPen(Pen{2, DividerColour});
    target.MoveTo(half, h);
    target.LineTo(half, 0);

    if (w > 300 && h > 100) {
        DrawChannelCaptions(target, static_cast<int>(0.2 * w), 10, static_cast<int>(0.7 * w), 10);
    }
    return true;
}

} // namespace ondrel
