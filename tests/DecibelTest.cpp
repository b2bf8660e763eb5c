/*
 * Tests DrawDecibel's lamp meter by drawing into a Surface with a DecibelState and reading back
 * the layout it stored and the pixel colours. The cases cover the layout each view size gives,
 * dark and lit lamps in the green, yellow and red bands, lighting in proportion to each channel's
 * level, when the background is rebuilt, and whether restoring only the lamps lit last gives the
 * same picture as redrawing the whole background.
 */
#include "views/Decibel.h"

#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace ondrel {
namespace {

// The lamp colours when lit, one for each band.
constexpr Colour LitGreen = Rgb(24, 240, 24), LitYellow = Rgb(242, 242, 0), LitRed = Rgb(242, 0, 0);
// The unlit colours of the same bands, as drawn in the background.
constexpr Colour DarkGreen = Rgb(5, 40, 5), DarkYellow = Rgb(55, 55, 0), DarkRed = Rgb(55, 0, 0);

// Only the first sample is set, so the channel's sum of magnitudes is the given value.
ChannelData Level(double sumOfMagnitudes) {
    ChannelData v{};
    v[0] = sumOfMagnitudes;
    return v;
}

// The colour at the centre of lamp i of a row.
Colour LampCentre(const Surface& s, const DecibelLayout& layout, int i, int rowTop) {
    // Lamps start at x 22 and step by the spacing, and rowTop + 6 is the row's centre line; at 380
    // × 70, lamp 3 is read at x 22 + 30 + 1 = 53.
    return s.GetPixel(22 + i * layout.spacing + layout.lampSize / 2, rowTop + 6);
}

TEST(DrawDecibel, LayoutsFollowTheViewSize) {
    struct Case {
        int w, h;
        int spacing, lampSize, lampCount, centreL, centreR;
    };
    // 380 × 70 gives 34 lamps of size 3 every 10 pixels; height 6 leaves no lamps; width 40 holds
    // none and width 30 gives a count of -1, as the layout records it.
    const Case cases[] = {
        {380, 70, 10, 3, 34, 16, 51}, {400, 100, 15, 5, 24, 21, 71}, {190, 34, 5, 1, 30, 11, 28},
        {380, 6, 0, 0, 0, 6, 9},      {40, 70, 10, 3, 0, 16, 51},    {30, 70, 10, 3, -1, 16, 51},
        {0, 0, 0, 0, 0, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Surface target(c.w + 100, c.h + 100);
        DecibelState state;
        DrawDecibel(target, state, Level(0), Level(0), c.w, c.h);
        EXPECT_EQ(state.layout.spacing, c.spacing);
        EXPECT_EQ(state.layout.lampSize, c.lampSize);
        EXPECT_EQ(state.layout.lampCount, c.lampCount);
        EXPECT_EQ(state.layout.rowTopL + 6, c.centreL);
        EXPECT_EQ(state.layout.rowTopR + 6, c.centreR);
    }
}

TEST(DrawDecibel, SilenceShowsDarkLampsAndFullLevelLightsEveryLamp) {
    Surface target(480, 170);
    DecibelState state;
    DrawDecibel(target, state, Level(0), Level(0), 380, 70);
    const DecibelLayout& layout = state.layout;
    // 34 lamps split into 17 green, 11 yellow and 6 red.
    for (int i = 0; i < 34; ++i) {
        const Colour dark = i < 17 ? DarkGreen : (i < 28 ? DarkYellow : DarkRed);
        EXPECT_EQ(LampCentre(target, layout, i, layout.rowTopL), dark) << i;
        EXPECT_EQ(LampCentre(target, layout, i, layout.rowTopR), dark) << i;
    }
    // The title at (50, 27) and the captions, white on black.
    EXPECT_TRUE(test::AnyPixel(target, 50, 27, 120, 40, White));
    // No white left of x 50 in the title band, so the title starts at 50.
    EXPECT_FALSE(test::AnyPixel(target, 0, 27, 49, 40, White));
    EXPECT_TRUE(test::AnyPixel(target, 10, 10, 20, 22, White));
    EXPECT_TRUE(test::AnyPixel(target, 10, 45, 20, 57, White));

    DrawDecibel(target, state, Level(328), Level(328), 380, 70); // S >= 328: level 256
    for (int i = 0; i < 34; ++i) {
        const Colour lit = i < 17 ? LitGreen : (i < 28 ? LitYellow : LitRed);
        EXPECT_EQ(LampCentre(target, layout, i, layout.rowTopL), lit) << i;
        EXPECT_EQ(LampCentre(target, layout, i, layout.rowTopR), lit) << i;
    }
    // The second draw at the same size reused the background.
    EXPECT_EQ(state.backgroundBuilds, 1);
}

TEST(DrawDecibel, LampsLightInProportionPerChannel) {
    Surface target(480, 170);
    DecibelState state;
    // Left: S = 128 gives level 100, 34 × 100 / 256 = 13.3, so 14 lamps. Right: silence.
    ChannelData left{};
    for (size_t k = 0; k < 128; ++k) {
        left[k] = k % 2 ? -1.9 : 1.2; // each term truncates to 1
    }
    // The third argument feeds the right row and the fourth the left, so only the left row lights.
    DrawDecibel(target, state, Level(0), left, 380, 70);
    const DecibelLayout& layout = state.layout;
    EXPECT_EQ(LampCentre(target, layout, 13, layout.rowTopL), LitGreen);
    EXPECT_EQ(LampCentre(target, layout, 14, layout.rowTopL), DarkGreen);
    EXPECT_EQ(LampCentre(target, layout, 0, layout.rowTopR), DarkGreen);
}

TEST(DrawDecibel, OneOrTwoLampRowsShareTheirYellowAndRedLamp) {
    for (int lamps : {1, 2}) {
        SCOPED_TRACE(lamps);
        // Width 40 holds no lamp, and each further 10 pixels adds one.
        const int w = 40 + 10 * lamps; // spacing 10 at height 70
        Surface target(w + 100, 170);
        DecibelState state;
        DrawDecibel(target, state, Level(0), Level(0), w, 70);
        const DecibelLayout& layout = state.layout;
        ASSERT_EQ(layout.lampCount, lamps);
        // The last lamp is where both the yellow and the red band begin: dark yellow in the
        // background, red when lit.
        EXPECT_EQ(LampCentre(target, layout, lamps - 1, layout.rowTopL), DarkYellow);
        DrawDecibel(target, state, Level(328), Level(328), w, 70);
        EXPECT_EQ(LampCentre(target, layout, lamps - 1, layout.rowTopL), LitRed);
    }
}

TEST(DrawDecibel, BackgroundIsRebuiltOnlyForANewSize) {
    Surface target(500, 300);
    DecibelState state;
    DrawDecibel(target, state, Level(0), Level(0), 380, 70);
    DrawDecibel(target, state, Level(50), Level(0), 380, 70);
    EXPECT_EQ(state.backgroundBuilds, 1);
    // A change of a single pixel in either height or width rebuilds the background.
    DrawDecibel(target, state, Level(0), Level(0), 380, 71);
    EXPECT_EQ(state.backgroundBuilds, 2);
    DrawDecibel(target, state, Level(0), Level(0), 381, 71);
    EXPECT_EQ(state.backgroundBuilds, 3);
    // Negative, huge and zero sizes with an infinite or NaN level must still leave the cache at
    // most 4116 pixels wide.
    for (auto [w, h] : {std::pair{-5, -5}, {100000, 100000}, {0, 0}}) {
        DrawDecibel(target, state, Level(1e300), Level(std::nan("")), w, h);
        EXPECT_LE(state.cache.width(), 4116);
    }
}

TEST(DrawDecibel, RestoringOnlyTheLampsLitLastGivesTheSamePicturesAsTheWholeBackground) {
    // Levels rising, falling, jumping and silent, each row on its own, through size changes
    // (each rebuilds the background): a target that kept its last frame and gets only the lamps
    // lit last back must match drawing the whole background every frame, pixel for pixel.
    struct Size {
        int w, h;
    };
    // The last size repeats the first, so returning to an earlier size is covered too.
    const Size sizes[] = {{380, 70}, {1200, 300}, {60, 20}, {380, 70}};
    // A fixed seed makes every run draw the same frames.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> level(0, 400);
    DecibelState kept, whole;
    Surface keptTarget(1300, 400), wholeTarget(1300, 400);
    int frame = 0;
    for (const Size& size : sizes) {
        for (int n = 0; n < 80; ++n, ++frame) {
            // The left level is silent for 5 of every 25 frames; the right rises from 0 towards
            // 400 over 15 frames, then jumps at random for 5.
            const double l = n % 25 < 5 ? 0 : level(random);
            const double r = n % 20 < 15 ? 400 * (n % 20) / 15.0 : level(random);
            DrawDecibel(keptTarget, kept, Level(r), Level(l), size.w, size.h, true);
            DrawDecibel(wholeTarget, whole, Level(r), Level(l), size.w, size.h, false);
            // All 1300 × 400 pixels are compared, not just the view, so stray drawing outside it
            // would fail too.
            ASSERT_TRUE(std::equal(keptTarget.pixels(), keptTarget.pixels() + 1300 * 400,
                                   wholeTarget.pixels()))
                << "frame " << frame << " at " << size.w << " x " << size.h;
        }
    }
}

} // namespace
} // namespace ondrel
