/*
 * Converts points between device pixels and stored coordinates across monitors of different
 * scales. A device point is matched to the monitor holding it, or else the nearest one. Its offset
 * from that monitor's device corner is divided by the monitor's scale, rounding down, and the
 * inverse multiplies it back. Nearest picks the monitor by squared distance to each device or
 * stored rectangle. All results are clamped into the int range.
 */
#include "app/MonitorSpace.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ondrel {
namespace {

int Scale(const MonitorScale& monitor) {
    // A scale of 0 or less counts as 1, so the divisions below never divide by zero.
    return std::max(monitor.scale, 1);
}

// Rounded towards minus infinity, so that a point left of or above a monitor stays outside it.
int64_t FloorDivide(int64_t value, int64_t divisor) {
    // Only a positive divisor is passed here. For example, -3 / 2 truncates to -1, and the nonzero
    // remainder of a negative value lowers it to -2.
    const int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

int Clamped(int64_t value) {
    // A stored or device coordinate that overflows int is pinned to the nearest int limit.
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// In double: the squares of two 32-bit differences may not fit a 64-bit integer.
double DistanceSquared(Point p, const Rect& r) {
    const auto gap = [](int v, int low, int high) {
        // Right and bottom are exclusive: with right at 100, x = 100 is 1 pixel outside and x = 99
        // is 0.
        return v < low     ? static_cast<double>(low) - v
               : v >= high ? static_cast<double>(v) - high + 1
                           : 0.0;
    };
    const double dx = gap(p.x, r.left, r.right), dy = gap(p.y, r.top, r.bottom);
    return dx * dx + dy * dy;
}

// The monitor whose `area` (device or stored) holds `p`, or the nearest; nullptr for none.
template <typename Area>
const MonitorScale* Nearest(Point p, const std::vector<MonitorScale>& monitors, Area area) {
    const MonitorScale* nearest = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const MonitorScale& monitor : monitors) {
        const double distance = DistanceSquared(p, area(monitor));
        // The strict comparison keeps the first monitor on a tie. An empty list returns nullptr.
        if (distance < best) {
            best = distance;
            nearest = &monitor;
        }
    }
    return nearest;
}

Point Stored(Point device, const MonitorScale& m) {
    const int scale = Scale(m);
    // On a monitor with left 1920 and scale 2, device x 2000 is stored as 1920 + floor(80 / 2) =
    // 1960.
    return Point{Clamped(m.device.left + FloorDivide(int64_t{device.x} - m.device.left, scale)),
                 Clamped(m.device.top + FloorDivide(int64_t{device.y} - m.device.top, scale))};
}

Rect StoredArea(const MonitorScale& m) {
    return StoredRect(m.device, m);
}

} // namespace

Rect StoredRect(const Rect& device, const MonitorScale& monitor) {
    const Point topLeft = Stored(Point{device.left, device.top}, monitor);
    const Point bottomRight = Stored(Point{device.right, device.bottom}, monitor);
    return Rect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

Point StoredPoint(Point device, const std::vector<MonitorScale>& monitors) {
    const MonitorScale* monitor =
        Nearest(device, monitors, [](const MonitorScale& m) { return m.device; });
    // With no monitors known, the point is returned unchanged.
    return monitor != nullptr ? Stored(device, *monitor) : device;
}

Point DevicePoint(Point stored, const std::vector<MonitorScale>& monitors) {
    // The search uses the stored areas, not the device areas, so a stored point finds the monitor
    // it was stored against.
    const MonitorScale* monitor = Nearest(stored, monitors, StoredArea);
    if (monitor == nullptr) {
        return stored;
    }
    const int64_t scale = Scale(*monitor);
    const auto device = [scale](int origin, int offset) {
        // This inverts Stored: 1920 + (1960 - 1920) × 2 = 2000, the original device point.
        return Clamped(origin + (int64_t{offset} - origin) * scale);
    };
    return Point{device(monitor->device.left, stored.x), device(monitor->device.top, stored.y)};
}

} // namespace ondrel
