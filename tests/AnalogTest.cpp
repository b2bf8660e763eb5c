#include "views/Analog.h"

#include "AllocationCounter.h"
#include "TestPlatform.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace ondrel {
namespace {

ChannelData Level(double sumOfMagnitudes) {
    ChannelData v{};
    v[0] = sumOfMagnitudes;
    return v;
}

TEST(StepNeedle, RisesByFourThenHalvesAndFallsByTwo) {
    double needle = 0;
    for (int frame = 1; frame <= 31; ++frame) {
        needle = StepNeedle(needle, 128);
        ASSERT_EQ(needle, 4.0 * frame);
    }
    const double halving[] = {126, 127, 127.5, 127.75};
    for (double expected : halving) {
        needle = StepNeedle(needle, 128);
        EXPECT_EQ(needle, expected);
    }
    EXPECT_EQ(StepNeedle(50, 50), 48); // reached: drops 2, then approaches again
    EXPECT_EQ(StepNeedle(48, 50), 49);
}

TEST(DrawAnalog, SilenceBringsTheNeedlesDownByTwoToZero) {
    Surface target(580, 220);
    AnalogState state;
    state.needleLeft = 7;
    state.needleRight = 1;
    const double expected[] = {5, 3, 1, 0, 0};
    for (double value : expected) {
        DrawAnalog(target, state, Level(0), Level(0), 480, 120);
        EXPECT_EQ(state.needleLeft, value);
        EXPECT_EQ(state.needleRight, 0.0);
    }
}

TEST(DrawAnalog, LayoutFollowsTheViewSize) {
    struct Case {
        int w, h;
        int pivotLeft, pivotRight, pivotY;
        double length;
        float penWidth;
        NeedleEnd atZero;
    };
    const Case cases[] = {
        {480, 120, 120, 360, 150, -135, 1.92f, {5, 80}},
        {800, 200, 200, 600, 250, -225, 3.2f, {9, 133}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Surface target(c.w + 100, c.h + 100);
        AnalogState state;
        DrawAnalog(target, state, Level(0), Level(0), c.w, c.h);
        EXPECT_EQ(state.layout.pivotLeftX, c.pivotLeft);
        EXPECT_EQ(state.layout.pivotRightX, c.pivotRight);
        EXPECT_EQ(state.layout.pivotY, c.pivotY);
        EXPECT_DOUBLE_EQ(state.layout.needleLength, c.length);
        EXPECT_FLOAT_EQ(state.needlePen.width, c.penWidth);
        const NeedleEnd end = NeedleEndPoint(state.layout, c.pivotLeft, 0);
        EXPECT_EQ(end.x, c.atZero.x);
        EXPECT_EQ(end.y, c.atZero.y);
    }
    AnalogState state;
    Surface target(580, 220);
    DrawAnalog(target, state, Level(0), Level(0), 480, 120);
    const NeedleEnd full = NeedleEndPoint(state.layout, 120, 128);
    EXPECT_EQ(full.x, 232);
    EXPECT_EQ(full.y, 76);
}

// Red dominates green and blue by far: the needle's colour, ARGB(255, 250, 100, 100),
// anti-aliased over black.
bool Reddish(Colour c) {
    return RedOf(c) > 120 && RedOf(c) > GreenOf(c) + 60;
}

TEST(DrawAnalog, PaintsArcsAndNeedlesNearTheirGeometry) {
    Surface target(580, 220);
    AnalogState state;
    DrawAnalog(target, state, Level(0), Level(0), 480, 120);
    // Scale points on the arc, radius 120.15 around (120, 150): angle (j + 30) × π/200.
    auto arc = [&](int j) {
        const double a = (j + 30) * std::numbers::pi / 200;
        return std::pair{static_cast<int>(std::lround(120 - 120.15 * std::cos(a))),
                         static_cast<int>(std::lround(150 - 120.15 * std::sin(a)))};
    };
    auto nearPoint = [&](std::pair<int, int> p, auto test) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (test(target.GetPixel(p.first + dx, p.second + dy))) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(nearPoint(arc(30), [](Colour c) { return GreenOf(c) > 120 && RedOf(c) < 100; }));
    EXPECT_TRUE(nearPoint(arc(85), [](Colour c) { return GreenOf(c) > 120 && RedOf(c) > 120; }));
    EXPECT_TRUE(nearPoint(arc(99), [](Colour c) { return RedOf(c) > 120 && GreenOf(c) < 60; }));
    EXPECT_TRUE(nearPoint(arc(120), [](Colour c) { return RedOf(c) > 120 && GreenOf(c) < 60; }));
    EXPECT_FALSE(nearPoint({60, 100}, [](Colour c) { return c != Black; })); // inside the dial

    // The needle at rest points from the pivot to (5, 80); its middle is on the line.
    EXPECT_TRUE(nearPoint({(120 + 5) / 2, (150 + 80) / 2}, Reddish));
    EXPECT_TRUE(nearPoint({8, 82}, Reddish));
    EXPECT_FALSE(nearPoint({232, 76}, Reddish));

    // Captions above height 60, "VU" in white.
    EXPECT_TRUE(test::AnyPixel(target, 81, 50, 180, 70, Rgb(240, 240, 240)));
    EXPECT_TRUE(test::AnyPixel(target, 105, 84, 140, 110, White));
    Surface low(580, 160);
    AnalogState lowState;
    DrawAnalog(low, lowState, Level(0), Level(0), 240, 60);
    EXPECT_FALSE(test::AnyPixel(low, 0, 0, 240, 60, White));
}

TEST(DrawAnalog, NeedleIsCentredOnItsLineWithPixelCentresOnWholeCoordinates) {
    if (test::RunningUnderWine()) {
        GTEST_SKIP() << "Wine's GDI+ does not anti-alias lines";
    }
    // The default view at rest: the left needle runs from (120, 150) to (5, 80). In each column
    // the needle's light, weighted by row, must centre on the exact line (anti-aliased drawing
    // puts pixel centres on whole coordinates, so pixel row y is centred on y).
    Surface target(580, 220);
    AnalogState state;
    DrawAnalog(target, state, Level(0), Level(0), 480, 120);
    double signedError = 0, absoluteError = 0;
    int columns = 0;
    for (int x = 40; x <= 110; ++x) {
        const double exact = 150 + (x - 120) * 70.0 / 115.0;
        double weight = 0, moment = 0;
        for (int y = static_cast<int>(exact) - 4; y <= static_cast<int>(exact) + 5; ++y) {
            const double red = RedOf(target.GetPixel(x, y));
            weight += red;
            moment += red * y;
        }
        ASSERT_GT(weight, 0) << "no needle in column " << x;
        signedError += moment / weight - exact;
        absoluteError += std::abs(moment / weight - exact);
        ++columns;
    }
    EXPECT_LT(std::abs(signedError / columns), 0.08) << "mean signed offset";
    EXPECT_LT(absoluteError / columns, 0.15) << "mean distance from the line";
}

TEST(DrawAnalog, ScaleSpansEndFlatSoTheRedSpanDoesNotBulgeOverTheYellow) {
    // The pixels centred on the arc between scale points 94 and 95.6 (at least 0.75 px before
    // point 96, where the red span starts over the yellow one) stay yellow; a round cap would
    // reach a pen width's half (1 px) back and redden them.
    Surface target(580, 220);
    AnalogState state;
    DrawAnalog(target, state, Level(0), Level(0), 480, 120);
    int checked = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 120; x < 480; ++x) {
            const double dx = x - 120.0, dy = y - 150.0;
            const double point =
                std::atan2(-dy, -dx) * 200 / std::numbers::pi - 30; // scale point index
            if (std::abs(std::hypot(dx, dy) - 120.15) > 0.5 || point < 94 || point > 95.6) {
                continue;
            }
            ++checked;
            const Colour c = target.GetPixel(x, y);
            EXPECT_GT(GreenOf(c), 170) << "at (" << x << ", " << y << "), point " << point;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(DrawAnalog, NeedlesSurviveSizeChangesAndBackgroundIsDrawnOncePerSize) {
    Surface target(900, 300);
    AnalogState state;
    for (int frame = 0; frame < 10; ++frame) {
        DrawAnalog(target, state, Level(400), Level(400), 480, 120);
    }
    EXPECT_EQ(state.needleLeft, 40);
    EXPECT_EQ(state.backgroundBuilds, 1);
    DrawAnalog(target, state, Level(400), Level(400), 800, 200);
    EXPECT_EQ(state.needleLeft, 44);
    EXPECT_EQ(state.backgroundBuilds, 2);
    for (auto [w, h] : {std::pair{0, 0}, {-3, -3}, {100000, 100000}, {1, 1}}) {
        DrawAnalog(target, state, Level(1e300), Level(std::nan("")), w, h);
        EXPECT_LE(state.cache.width(), 4096);
    }
}

TEST(DrawAnalog, RestoringOnlyTheOldNeedlesGivesTheSamePicturesAsTheWholeBackground) {
    // Needles swinging over the whole scale and back, fast and slow, through size changes
    // (each rebuilds the background): a target that kept its last frame and gets only the old
    // needles' boxes back (or nothing, when the needles stay where they were drawn) must match
    // drawing the whole background every frame, pixel for pixel; at a display scale of 2, also
    // as the window shows it, with the needles drawn at device resolution.
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{480, 120}, {1000, 250}, {60, 15}, {480, 120}};
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        std::mt19937 random(5);
        std::uniform_real_distribution<double> level(0, 6000);
        AnalogState kept, whole;
        Surface keptTarget, wholeTarget;
        for (Surface* target : {&keptTarget, &wholeTarget}) {
            target->SetScale(scale);
            target->Resize(1100, 400);
        }
        int frame = 0;
        for (const Size& size : sizes) {
            for (int n = 0; n < 120; ++n, ++frame) {
                // Bursts, silences and random jumps, the left and right channels apart.
                const double l = n % 40 < 10 ? 0 : level(random);
                const double r = n % 30 < 20 ? 6000 * (n % 30) / 20.0 : level(random);
                DrawAnalog(keptTarget, kept, Level(r), Level(l), size.w, size.h, true);
                DrawAnalog(wholeTarget, whole, Level(r), Level(l), size.w, size.h, false);
                // The view's pixels: below it the needles run on into the target's margin,
                // which no frame restores and the window never shows.
                const std::vector<uint32_t> keptShown =
                    test::Shown(keptTarget, size.w, size.h, scale);
                ASSERT_EQ(keptShown, test::Shown(wholeTarget, size.w, size.h, scale))
                    << "frame " << frame << " at " << size.w << " x " << size.h;
            }
        }
    }
}

TEST(DrawAnalog, ResizingThroughEveryHeightKeepsMemoryFlat) {
    // Each height has its own "VU" font, so each adds a text cell; the cells are bounded.
    auto sweep = [](int lowest, int highest) {
        Surface target(4100, 1100);
        AnalogState state;
        for (int h = lowest; h <= highest; ++h) {
            DrawAnalogBackground(target, state, 4 * h, h);
        }
        EXPECT_LE(state.cache.textCells().cellCount(), TextCellCache::MaxCells);
        EXPECT_LE(state.cache.textCells().bytes(), TextCellCache::MaxBytes + (size_t{1} << 20));
        return test::LiveHeapBytes();
    };
    const size_t base = test::LiveHeapBytes();
    const size_t one = sweep(1000, 1000) - base; // the 1000-high view alone
    const size_t all = sweep(60, 1000) - base;   // every height on the way there
    EXPECT_LT(all, one + TextCellCache::MaxBytes + (size_t{2} << 20))
        << "one size " << one << " bytes, all sizes " << all << " bytes";
}

} // namespace
} // namespace ondrel
