/*
 * Tests SmoothBins, which merges each bin's new value with that bin's history under a mode and a
 * quantity. A table checks single results. Two runs feed each output back as the next history to
 * show decay over silence. A sweep over both falling modes and many quantities, odd ones included,
 * checks that silence after a loud burst always lowers the peak until it is below 1.
 */
#include "dsp/LevelSmoothing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ondrel {
namespace {

struct Case {
    int mode;
    int quantity;
    double history;
    double value;
    double expected;
};

// Puts the same history and value in left bin 17 and right bin 200, so one call checks both
// channels, and the two results must agree.
double SmoothOne(const Case& c) {
    ChannelData left{}, right{};
    BinHistory history;
    left[17] = c.value;
    right[200] = c.value;
    history.left[17] = c.history;
    history.right[200] = c.history;
    SmoothBins(left, right, history, c.mode, c.quantity);
    EXPECT_EQ(left[17], right[200]);
    return left[17];
}

TEST(SmoothBins, FollowsTheModesFormulas) {
    // Each row holds mode, quantity, history, new value and expected result. Mode 1 at quantity 0
    // takes 100 and 20 to 70, and a value at or above the history (100, 120) passes through. Mode
    // 2 falls by a step: 0.5 at quantity 0 (10 to 9.5) and 0.25 at quantity 1. It stops at 0
    // rather than going negative (0.3 to 0). Modes 0, 3 and -1 pass the value through.
    const Case cases[] = {
        {1, 0, 100, 20, 70},
        {1, 1, 100, 20, 85},
        {1, 0, 100, 100, 100},
        {1, 0, 100, 120, 120},
        {1, 0, -3, -5, -1},
        {1, 0, 0, -7, 1.75},
        {2, 0, 10, 2, 9.5},
        {2, 1, 10, 2, 9.75},
        {2, 0, 0.3, 0, 0},
        {2, 0, 0, -7, 0},
        {2, 0, 3, -7, 2.5},
        {2, 0, 2, 5, 5},
        {0, 0, 100, 20, 20},
        {3, 0, 100, 20, 20},
        {-1, 0, 100, -20, -20},
        // Quantities only an edited settings file holds: the formulas while they make a level
        // fall, the nearest described fall where they would hold or raise it.
        {1, 2, 100, 20, 90},
        {1, 15, 100, 20, 100 - 120 / 64.0},
        {1, 16, 100, 20, 85},
        {1, INT_MAX, 100, 20, 85},
        {1, -1, 100, 20, 70},
        {1, -2, 100, 20, 70},
        {1, INT_MIN, 100, 20, 70},
        {2, -2, 10, 2, 9},
        {2, INT_MIN, 10, 2, 0},
        {2, 2, 10, 2, 9.75},
        {2, 3, 10, 2, 9.75},
        {2, INT_MAX, 10, 2, 9.75},
    };
    // The trace names the row's four inputs, because a bare double comparison would not say which
    // row failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " quantity " << c.quantity << " H "
                                        << c.history << " X " << c.value);
        EXPECT_DOUBLE_EQ(SmoothOne(c), c.expected);
    }
}

// Silence with mean fall at quantity 0 multiplies by 0.75 per frame, so three frames give
// 100·0.75³ = 42.1875. Fixed fall at quantity 1 subtracts 0.25 per frame, so 1 becomes 0.25.
TEST(SmoothBins, SilenceDecaysGeometricallyOrLinearly) {
    BinHistory history;
    history.left.fill(100);
    history.right.fill(100);
    for (int frame = 0; frame < 3; ++frame) {
        ChannelData left{}, right{};
        SmoothBins(left, right, history, SmoothMeanFall, 0);
        // Each frame's output becomes the next frame's history, as the window does between frames.
        history.left = left;
        history.right = right;
    }
    EXPECT_DOUBLE_EQ(history.left[0], 100 * 0.75 * 0.75 * 0.75);

    history.left.fill(1);
    for (int frame = 0; frame < 3; ++frame) {
        ChannelData left{}, right{};
        SmoothBins(left, right, history, SmoothFixedFall, 1);
        history.left = left;
    }
    EXPECT_DOUBLE_EQ(history.left[0], 0.25);
}

// Odd quantities included, silence must never leave a level standing or growing and must not
// produce a non-finite value. Every level must end up drawn below 1.
TEST(SmoothBins, SilenceAfterABurstBringsEveryLevelBackToZeroUnderAnyQuantity) {
    const int quantities[] = {INT_MIN, -1000, -2, -1, 0, 1, 2, 3, 15, 16, 1000, INT_MAX};
    for (int mode : {SmoothMeanFall, SmoothFixedFall}) {
        for (int quantity : quantities) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " quantity " << quantity);
            // A loud burst of both signs, then silence; the history is each frame's result.
            BinHistory history;
            for (size_t k = 0; k < history.left.size(); ++k) {
                // Left bins alternate in sign and grow in size with k, so both falling directions
                // are covered. Right bins run down from 100 by 1 per bin.
                history.left[k] = (k % 2 ? 100.0 : -100.0) * static_cast<double>(k + 1) / 256.0;
                history.right[k] = 100.0 - static_cast<double>(k);
            }
            double previousPeak = 100;
            int frame = 0;
            // The run stops once the peak drops below 1; the 1000-frame cap keeps a level that
            // never falls from looping forever.
            for (; frame < 1000 && previousPeak >= 1; ++frame) {
                ChannelData left{}, right{};
                SmoothBins(left, right, history, mode, quantity);
                double peak = 0;
                for (size_t k = 0; k < left.size(); ++k) {
                    ASSERT_TRUE(std::isfinite(left[k]) && std::isfinite(right[k]));
                    peak = std::max({peak, std::abs(left[k]), std::abs(right[k])});
                }
                // Strictly less: a peak that merely holds fails here, at the frame where it
                // stopped falling.
                ASSERT_LT(peak, previousPeak) << "a level stood or grew at frame " << frame;
                previousPeak = peak;
                history.left = left;
                history.right = right;
            }
            EXPECT_LT(previousPeak, 1) << "levels still drawn after " << frame << " silent frames";
        }
    }
}

} // namespace
} // namespace ondrel
