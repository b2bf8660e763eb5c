#include "views/AntialiasedLine.h"

#include <algorithm>
#include <cmath>

namespace ondrel {
namespace {

// The length of [centre - 0.5, centre + 0.5] inside [low, high]: how much of a pixel lies in a
// band along one direction.
double Overlap(double centre, double low, double high) {
    return std::clamp(std::min(centre + 0.5, high) - std::max(centre - 0.5, low), 0.0, 1.0);
}

// `colour` over `pixel` by `share` of 0 to 255, rounded per channel; the result is opaque.
uint32_t Blend(uint32_t pixel, Argb colour, unsigned share) {
    const unsigned keep = 255 - share;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned s = (colour >> shift) & 0xFF, d = (pixel >> shift) & 0xFF;
        out |= ((s * share + d * keep + 127) / 255) << shift;
    }
    return out;
}

} // namespace

void DrawAntialiasedLine(uint32_t* pixels, int width, int height, double x1, double y1, double x2,
                         double y2, const SmoothPen& pen) {
    const double radius = pen.width > 0 ? pen.width / 2.0 : 0.0;
    const double reach = radius + 0.5; // no pixel further than this from the segment is touched
    const bool round = pen.caps == LineCaps::Round;
    const unsigned alpha = pen.colour >> 24;
    const double ex = x2 - x1, ey = y2 - y1;
    const double length = std::sqrt(ex * ex + ey * ey);
    if (width <= 0 || height <= 0 || radius == 0 || alpha == 0 || !std::isfinite(length) ||
        (length == 0 && !round)) {
        return;
    }
    // The segment's direction as a unit vector (none for a dot).
    const double ux = length > 0 ? ex / length : 0, uy = length > 0 ? ey / length : 0;
    const double top = std::max(std::floor(std::min(y1, y2) - reach), 0.0);
    const double bottom = std::min(std::ceil(std::max(y1, y2) + reach), height - 1.0);
    for (double y = top; y <= bottom; ++y) {
        // The stretch of the segment within `reach` of this row, widened by `reach` each way,
        // holds every pixel of the row the line can touch.
        double from = 0, to = 1;
        if (ey != 0) {
            from = (y - reach - y1) / ey;
            to = (y + reach - y1) / ey;
            if (from > to) {
                std::swap(from, to);
            }
            if (to < 0 || from > 1) {
                continue;
            }
            from = std::max(from, 0.0);
            to = std::min(to, 1.0);
        } else if (std::fabs(y - y1) >= reach) {
            continue;
        }
        const double xa = x1 + from * ex, xb = x1 + to * ex;
        const double left = std::max(std::floor(std::min(xa, xb) - reach), 0.0);
        const double right = std::min(std::ceil(std::max(xa, xb) + reach), width - 1.0);
        uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (double x = left; x <= right; ++x) {
            const double dx = x - x1, dy = y - y1;
            double share;
            if (length == 0) {
                share = Overlap(std::sqrt(dx * dx + dy * dy), -radius, radius);
            } else {
                const double along = dx * ux + dy * uy;
                if (round) {
                    const double t = std::clamp(along, 0.0, length);
                    const double ox = dx - t * ux, oy = dy - t * uy;
                    const double distance = std::sqrt(ox * ox + oy * oy);
                    share = Overlap(distance, -radius, radius);
                } else {
                    const double across = dx * uy - dy * ux;
                    share = Overlap(across, -radius, radius) * Overlap(along, 0, length);
                }
            }
            const unsigned level = static_cast<unsigned>(share * alpha + 0.5);
            if (level > 0) {
                const size_t at = static_cast<size_t>(x);
                row[at] = Blend(row[at], pen.colour, level);
            }
        }
    }
}

} // namespace ondrel
