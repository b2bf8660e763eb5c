#include "app/WindowPlacement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ondrel {
namespace {

bool Overlaps(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The squared gap between two rectangles (0 when they touch or overlap), wide enough for any
// coordinates a settings file may hold.
int64_t Gap(const Rect& a, const Rect& b) {
    const int64_t dx = std::max<int64_t>({0, int64_t{b.left} - a.right, int64_t{a.left} - b.right});
    const int64_t dy = std::max<int64_t>({0, int64_t{b.top} - a.bottom, int64_t{a.top} - b.bottom});
    return dx * dx + dy * dy;
}

int ClampInto(int start, int size, int low, int high) {
    // Past the far edge moves back; a window larger than the area keeps its start at `low`.
    const int64_t latest = int64_t{high} - size;
    return static_cast<int>(std::max<int64_t>(low, std::min<int64_t>(start, latest)));
}

} // namespace

Point PlaceOnScreen(const Rect& window, const std::vector<Rect>& workAreas) {
    const Point own{window.left, window.top};
    const Rect* nearest = nullptr;
    int64_t nearestGap = std::numeric_limits<int64_t>::max();
    for (const Rect& area : workAreas) {
        if (area.width() <= 0 || area.height() <= 0) {
            continue;
        }
        if (Overlaps(window, area)) {
            return own;
        }
        if (const int64_t gap = Gap(window, area); gap < nearestGap) {
            nearestGap = gap;
            nearest = &area;
        }
    }
    if (nearest == nullptr) {
        return own;
    }
    const int width = static_cast<int>(
        std::min<int64_t>(int64_t{window.right} - window.left, std::numeric_limits<int>::max()));
    const int height = static_cast<int>(
        std::min<int64_t>(int64_t{window.bottom} - window.top, std::numeric_limits<int>::max()));
    return Point{ClampInto(window.left, width, nearest->left, nearest->right),
                 ClampInto(window.top, height, nearest->top, nearest->bottom)};
}

} // namespace ondrel
