/*
 * Splits the rows a widened segment can reach into strips of equal height. For each strip it clips
 * the segment to the rows within `reach` of that strip, then boxes that piece's x extent widened
 * by `reach`.
 */
#include "views/LineBands.h"

#include <algorithm>
#include <cmath>

namespace ondrel {
namespace {

// A coordinate as a pixel index, kept well inside int.
int Index(double v) {
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

} // namespace

size_t LineBands(double x1, double y1, double x2, double y2, double reach,
                 std::span<PixelBox> bands) {
    if (bands.empty() || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) ||
        !std::isfinite(y2) || !std::isfinite(reach)) {
        return 0;
    }
    reach = std::max(reach, 0.0);
    const double top = std::floor(std::min(y1, y2) - reach);
    const double bottom = std::ceil(std::max(y1, y2) + reach) + 1;
    // Ceiling division keeps the bands across every row: for y1 = 0, y2 = 10, reach 2 and 16
    // bands, top = -2, bottom = 13 and height = 1, giving 15 one-row bands.
    const double height = std::ceil((bottom - top) / static_cast<double>(bands.size()));
    const double ex = x2 - x1, ey = y2 - y1;
    size_t count = 0;
    for (double from = top; from < bottom && count < bands.size(); from += height) {
        const double to = std::min(from + height, bottom);
        // The stretch of the segment within `reach` of these rows.
        double a = 0, b = 1;
        // When ey < 0, a exceeds b; the min and max below still give the piece's left and right
        // ends.
        if (ey != 0) {
            a = std::clamp((from - reach - y1) / ey, 0.0, 1.0);
            b = std::clamp((to + reach - y1) / ey, 0.0, 1.0);
        }
        const double xa = x1 + a * ex, xb = x1 + b * ex;
        // Right and bottom edges are exclusive, so the right edge gets one added.
        bands[count++] = PixelBox{Index(std::floor(std::min(xa, xb) - reach)), Index(from),
                                  Index(std::ceil(std::max(xa, xb) + reach)) + 1, Index(to)};
    }
    return count;
}

} // namespace ondrel
