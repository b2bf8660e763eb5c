#pragma once

// The window's place across monitors of different scales, in one coordinate system that
// round-trips.
//
// The settings keep the window's corner in logical pixels, so that it means the same at every
// display scale. With monitors of different scales (a 100 % laptop beside a 200 % monitor) a
// single scale cannot map the whole desktop: a point is therefore stored as its monitor's device
// corner plus its offset from that corner in the monitor's own logical pixels. A monitor's
// stored area lies inside its device area, so the stored areas of two monitors never overlap,
// and a corner stored on a monitor goes back to the same device point on it. With one scale on
// every monitor at the origin, this is simply device pixels divided by the scale.

#include "app/WindowSystem.h"

#include <vector>

namespace ondrel {

struct MonitorScale {
    Rect device;   // the monitor's rectangle in device pixels
    int scale = 1; // its whole display scale
};

// The stored point of device point `device`: by the monitor that holds it, else the nearest.
Point StoredPoint(Point device, const std::vector<MonitorScale>& monitors);

// The device point of stored point `stored`: by the monitor whose stored area holds it, else the
// nearest such area. With no monitors known, the point itself.
Point DevicePoint(Point stored, const std::vector<MonitorScale>& monitors);

// A rectangle on `monitor` (its work area, say), given in device pixels, in stored coordinates.
Rect StoredRect(const Rect& device, const MonitorScale& monitor);

} // namespace ondrel
