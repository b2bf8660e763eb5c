#include "app/MonitorSpace.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace ondrel {
namespace {

// A 100 % primary monitor with a 200 % monitor on its right and a 150 % one (drawn at 2) on
// its left, their tops at different heights.
const std::vector<MonitorScale> Desktop = {
    {Rect{0, 0, 1920, 1080}, 1},
    {Rect{1920, -200, 5760, 1960}, 2},
    {Rect{-2880, 0, 0, 1620}, 2},
};

std::string Text(Point p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

TEST(MonitorSpace, ACornerStoredOnAnyMonitorComesBackThere) {
    struct Case {
        Point device;
        Point stored;
    };
    const Case cases[] = {
        {{100, 50}, {100, 50}},       // the 100 % primary: unchanged
        {{3000, 100}, {2460, -50}},   // the 200 % monitor: its corner plus half the offset
        {{1920, -200}, {1920, -200}}, // its own corner
        {{-1000, 200}, {-1940, 100}}, // the monitor on the left
        {{5758, 1958}, {3839, 879}},  // the last whole block of the right monitor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.device));
        const Point stored = StoredPoint(c.device, Desktop);
        EXPECT_EQ(Text(stored), Text(c.stored));
        EXPECT_EQ(Text(DevicePoint(stored, Desktop)), Text(c.device));
    }
    // A window closed at x = 3000 on the 200 % monitor is not reopened on the primary (as
    // device pixels divided by one scale and multiplied by another would).
    EXPECT_GE(DevicePoint(StoredPoint({3000, 100}, Desktop), Desktop).x, 1920);
}

TEST(MonitorSpace, StoredAreasNeverOverlapAndWorkAreasShrinkWithTheirMonitor) {
    for (size_t i = 0; i < Desktop.size(); ++i) {
        const Rect a = StoredRect(Desktop[i].device, Desktop[i]);
        EXPECT_EQ(a.left, Desktop[i].device.left);
        EXPECT_EQ(a.width(), Desktop[i].device.width() / Desktop[i].scale);
        for (size_t j = i + 1; j < Desktop.size(); ++j) {
            const Rect b = StoredRect(Desktop[j].device, Desktop[j]);
            const bool apart =
                a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
    // A work area (a task bar of 80 device pixels at the bottom) on the 200 % monitor.
    const Rect work = StoredRect(Rect{1920, -200, 5760, 1880}, Desktop[1]);
    EXPECT_EQ(work.bottom, -200 + 1040);
}

TEST(MonitorSpace, PointsOffEveryMonitorAndExtremesAreSafe) {
    // Off every monitor: by the nearest one, and back to a point on or near it.
    const Point below = StoredPoint({4000, 3000}, Desktop);
    EXPECT_EQ(Text(below), Text(Point{2960, 1400}));
    EXPECT_EQ(Text(DevicePoint(below, Desktop)), Text(Point{4000, 3000}));
    // An edited settings file: any stored value gives a device point without overflow.
    // (The sanitizer build checks that nothing overflows on the way.)
    for (const Point p : {Point{INT_MIN, INT_MIN}, Point{INT_MAX, INT_MAX}, Point{INT_MIN, 0}}) {
        StoredPoint(DevicePoint(p, Desktop), Desktop);
    }
    EXPECT_EQ(Text(DevicePoint({INT_MAX, 0}, Desktop)), Text(Point{INT_MAX, 200}));
    // No monitors known: the point itself; one monitor at 200 % at the origin: halved.
    EXPECT_EQ(Text(DevicePoint({7, 9}, {})), "7,9");
    EXPECT_EQ(Text(StoredPoint({7, 9}, {})), "7,9");
    const std::vector<MonitorScale> one = {{Rect{0, 0, 3840, 2160}, 2}};
    EXPECT_EQ(Text(StoredPoint({1000, 600}, one)), "500,300");
    EXPECT_EQ(Text(DevicePoint({500, 300}, one)), "1000,600");
}

} // namespace
} // namespace ondrel
