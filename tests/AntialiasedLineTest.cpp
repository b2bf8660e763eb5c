#include "views/AntialiasedLine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

namespace ondrel {
namespace {

constexpr Argb OpaqueWhite = MakeArgb(255, 255, 255, 255);

struct Picture {
    int width, height;
    std::vector<uint32_t> pixels;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0xFF000000u) {}
    void Line(double x1, double y1, double x2, double y2, const SmoothPen& pen) {
        DrawAntialiasedLine(pixels.data(), width, height, x1, y1, x2, y2, pen);
    }
    unsigned Blue(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFF; }
    // The light a white line left on black: its covered area in pixels.
    double Light() const {
        double sum = 0;
        for (uint32_t p : pixels) {
            sum += (p & 0xFF) / 255.0;
        }
        return sum;
    }
};

TEST(AntialiasedLine, CoversTheBandOfItsWidthWithItsCaps) {
    // A white line on black leaves as much light as the area of its band and caps, whatever
    // its direction and width.
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        float width;
        LineCaps caps;
    };
    const Case cases[] = {
        {"horizontal, round", 10, 20, 50, 20, 3, LineCaps::Round},
        {"vertical, flat", 30, 5, 30, 45, 2, LineCaps::Flat},
        {"steep, round", 12, 44, 20, 4, 1.92f, LineCaps::Round},
        {"diagonal, flat", 5, 5, 45, 35, 2.5f, LineCaps::Flat},
        {"shallow, thin", 3, 30, 57, 26, 0.6f, LineCaps::Round},
        {"a dot", 30, 25, 30, 25, 6, LineCaps::Round},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p(60, 50);
        p.Line(c.x1, c.y1, c.x2, c.y2, SmoothPen{OpaqueWhite, c.width, c.caps});
        const double r = c.width / 2.0;
        const double area = std::hypot(c.x2 - c.x1, c.y2 - c.y1) * c.width +
                            (c.caps == LineCaps::Round ? std::numbers::pi * r * r : 0);
        EXPECT_NEAR(p.Light(), area, 0.03 * area + 0.5);
    }
}

TEST(AntialiasedLine, FillsItsMiddleWithThePensColourAndLeavesTheRestAlone) {
    Picture p(40, 21);
    p.Line(10, 10, 30, 10, SmoothPen{OpaqueWhite, 3, LineCaps::Round});
    for (int x = 10; x <= 30; ++x) {
        for (int y = 9; y <= 11; ++y) {
            EXPECT_EQ(p.Blue(x, y), 255u) << x << "," << y;
        }
        EXPECT_EQ(p.Blue(x, 8), 0u) << x;
        EXPECT_EQ(p.Blue(x, 12), 0u) << x;
    }
    // The caps reach 1.5 pixels past the ends, rounded: whole on the line, partly beside it.
    EXPECT_EQ(p.Blue(9, 10), 255u);
    EXPECT_EQ(p.Blue(31, 10), 255u);
    EXPECT_GT(p.Blue(9, 9), 0u);
    EXPECT_LT(p.Blue(9, 9), 255u);
    EXPECT_EQ(p.Blue(8, 10), 0u);
    EXPECT_EQ(p.Blue(32, 10), 0u);

    // A flat end halves the pixel centred on the end point; a translucent pen blends.
    Picture flat(40, 21);
    flat.Line(10, 10, 30, 10, SmoothPen{OpaqueWhite, 1, LineCaps::Flat});
    EXPECT_EQ(flat.Blue(10, 10), 128u);
    EXPECT_EQ(flat.Blue(20, 10), 255u);
    EXPECT_EQ(flat.Blue(9, 10), 0u);
    Picture translucent(40, 21);
    translucent.pixels.assign(translucent.pixels.size(), 0xFF0000C8u);
    translucent.Line(10, 10, 30, 10, SmoothPen{MakeArgb(64, 0, 0, 0), 3, LineCaps::Round});
    EXPECT_EQ(translucent.Blue(20, 10), 150u); // 200 × (255 − 64) / 255
    EXPECT_EQ(translucent.pixels[10 * 40 + 20] >> 24, 0xFFu);
}

TEST(AntialiasedLine, AnyCoordinatesStayInsideThePicture) {
    // Lines across the whole int plane, and nothing drawable: the picture's edges clip, and
    // the diagonal through it is still lit.
    Picture p(20, 20);
    p.Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, SmoothPen{OpaqueWhite, 2, LineCaps::Round});
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(p.Blue(i, i), 255u) << i;
    }
    EXPECT_EQ(p.Blue(19, 0), 0u);
    p.Line(INT_MAX, INT_MIN, INT_MIN, INT_MAX, SmoothPen{OpaqueWhite, 1e9f, LineCaps::Flat});
    p.Line(-5, -5, -5, -5, SmoothPen{OpaqueWhite, 4, LineCaps::Round});
    p.Line(0, 0, 10, 10, SmoothPen{OpaqueWhite, -3, LineCaps::Round});
    p.Line(0, 0, 10, 10, SmoothPen{OpaqueWhite, std::nanf(""), LineCaps::Round});
    DrawAntialiasedLine(nullptr, 0, 0, 0, 0, 10, 10, SmoothPen{});
}

} // namespace
} // namespace ondrel
