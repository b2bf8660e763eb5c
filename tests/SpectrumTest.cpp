/*
 * Tests DrawSpectrum, which draws two channels of 256 coefficients as bar columns on a Surface. A
 * SpectrumState carries the peaks, the cached gradient and the cached sizes between frames. Each
 * test feeds chosen levels frame by frame, then reads pixels or state fields. Areas covered are
 * the classic gradient rows, band grouping that rewrites the channel arrays in place, falling
 * peaks, mirrored halves, wide views, colour styles and captions, and cache rebuilds with bad
 * sizes. The last two tests check that partial clearing matches a full redraw, and that the return
 * value reports whether a frame changed anything.
 */
#include "views/Spectrum.h"

#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace ondrel {
namespace {

using test::AnyPixel;

// The three colours the classic style shows at its lower, middle and top rows.
constexpr Colour Green = Rgb(40, 200, 40);
constexpr Colour Yellow = Rgb(220, 220, 0);
constexpr Colour Red = Rgb(220, 0, 0);

// Bands and mirroring stay at their defaults; tests set them afterwards where needed.
DigitalSettings Digital(int w, int h, int style = 0) {
    DigitalSettings d;
    d.DigitalSize = {w, h};
    d.ColorStyle = style;
    return d;
}

// Draws one frame with every coefficient of both channels at `level`.
void DrawLevel(Surface& s, SpectrumState& state, double level, const DigitalSettings& d) {
    ChannelData left, right;
    left.fill(level);
    right.fill(level);
    // The channels are locals because DrawSpectrum can rewrite them in place when bands are set.
    DrawSpectrum(s, state, left, right, d);
}

// At height 128 a level of 12.8 makes a full bar. classicLevel[0] and [3] are the rows where the
// first white separator and the red part begin.
TEST(DrawSpectrum, ClassicGradientRowsAtHeight128) {
    Surface s(460, 228);
    SpectrumState state;
    DrawLevel(s, state, 12.8, Digital(360, 128));
    EXPECT_EQ(state.classicLevel[0], 62);
    EXPECT_EQ(state.classicLevel[3], 96);
    // Column 5 is a full bar: rows counted up from the bottom edge (row 128 - i).
    struct Row {
        int above;
        Colour colour;
    };
    // Only even rows above the bottom are drawn; odd rows such as 1, 61, 63 and 127 stay black.
    // The white rows 62 and 94 separate green from yellow and yellow from red.
    const Row rows[] = {{2, Green},   {60, Green}, {62, White},  {64, Yellow},
                        {92, Yellow}, {94, White}, {96, Red},    {126, Red},
                        {1, Black},   {61, Black}, {127, Black}, {63, Black}};
    for (const Row& r : rows) {
        EXPECT_EQ(s.GetPixel(5, 128 - r.above), r.colour) << r.above;
    }
}

// Left alternates the sign of k and right is 2k. Each band's first n-1 positions get the mean
// magnitude of the n coefficients one index higher, and its last position gets 0. For n=5, band 0:
// the mean of 1..5 is 3, so left[0..3] is 3, right[0..3] is 6, and left[4] is 0.
TEST(DrawSpectrum, BandGroupingAveragesMagnitudesShiftedOneDown) {
    for (int n : {5, 15}) {
        SCOPED_TRACE(n);
        ChannelData left, right;
        for (size_t k = 0; k < 256; ++k) {
            left[k] = (k % 2 == 0 ? -1.0 : 1.0) * static_cast<double>(k);
            right[k] = 2.0 * static_cast<double>(k);
        }
        Surface s(460, 228);
        SpectrumState state;
        DigitalSettings d = Digital(360, 128);
        d.BandSize = n;
        DrawSpectrum(s, state, left, right, d);
        for (int band = 0; band * n + n <= 255; ++band) {
            const int first = band * n + 1, last = band * n + n;
            const double mean = (first + last) / 2.0;
            for (int i = band * n; i <= band * n + n - 2; ++i) {
                ASSERT_NEAR(left[i], mean, 1e-9) << i;
                ASSERT_NEAR(right[i], 2 * mean, 1e-9) << i;
            }
            ASSERT_EQ(left[band * n + n - 1], 0.0);
        }
        // Only whole bands are grouped, so index 255 is never overwritten and keeps its own value:
        // k=255 is odd, so it holds +255.
        EXPECT_EQ(left[255], -255.0 * -1); // index 255 keeps its own value
        EXPECT_EQ(left[254], 0.0);
    }
}

// A level of 20 pushes the peak to the top, clamped at 128, the view's height.
TEST(DrawSpectrum, PeaksFallByPeakFallPerFrame) {
    Surface s(460, 228);
    SpectrumState state;
    const DigitalSettings d = Digital(360, 128);
    DrawLevel(s, state, 20.0, d);
    EXPECT_EQ(state.peakLeft[7], 128.0);
    EXPECT_EQ(s.GetPixel(7, 0), Red); // the peak sits on the bar's top row
    // One silent frame lowers the peak by 0.64 to 127.36, which is drawn on row 1.
    DrawLevel(s, state, 0.0, d);
    EXPECT_DOUBLE_EQ(state.peakLeft[7], 128 - 0.64);
    EXPECT_EQ(s.GetPixel(7, 1), Red); // 127.36 truncates to 127: row 1
    for (int frame = 1; frame < 200; ++frame) {
        DrawLevel(s, state, 0.0, d);
    }
    EXPECT_NEAR(state.peakLeft[7], 0.0, 1e-9);
    // A bar below 1 / barScale draws nothing; a peak of 0 lies on row h, below the view.
    DrawLevel(s, state, 0.09, d);
    EXPECT_FALSE(AnyPixel(s, 0, 0, 180, 128, Green));
}

// Unmirrored, coefficient 2 stands at x=2, and at the half width plus 2 on the right, which is
// 182. Mirrored, it stands 2 left of the half's end: 178 on the left and 358 on the right. At
// width 361 the positions are the same as at 360.
TEST(DrawSpectrum, MirroredHalvesAtEvenAndOddWidths) {
    struct Case {
        int w;
        bool leftMirror, rightMirror;
        int leftX, rightX; // where coefficient 2 of each channel stands
    };
    const Case cases[] = {
        {360, false, false, 2, 182},
        {360, true, false, 178, 182},
        {360, false, true, 2, 358},
        {361, true, true, 178, 358},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " " << c.leftMirror << c.rightMirror);
        ChannelData left{}, right{};
        left[2] = 12.8;
        right[2] = 12.8;
        Surface s(c.w + 100, 228);
        SpectrumState state;
        DigitalSettings d = Digital(c.w, 128);
        d.LeftReversal = c.leftMirror;
        d.RightReversal = c.rightMirror;
        DrawSpectrum(s, state, left, right, d);
        EXPECT_EQ(s.GetPixel(c.leftX, 30), Red);
        EXPECT_EQ(s.GetPixel(c.rightX, 30), Red);
        EXPECT_FALSE(AnyPixel(s, 0, 30, c.leftX, 31, Red));
        EXPECT_FALSE(AnyPixel(s, c.leftX + 1, 30, c.rightX, 31, Red));
        EXPECT_FALSE(AnyPixel(s, c.rightX + 1, 30, c.w, 31, Red));
    }
    // An even width mirrored leaves x = 0 black.
    ChannelData left, right;
    left.fill(12.8);
    right.fill(12.8);
    Surface s(460, 228);
    SpectrumState state;
    DigitalSettings d = Digital(360, 128);
    d.LeftReversal = true;
    DrawSpectrum(s, state, left, right, d);
    // With both channels full and the left half mirrored, no coefficient lands on column 0 of an
    // even width.
    EXPECT_EQ(s.GetPixel(0, 30), Black);
    EXPECT_EQ(s.GetPixel(1, 30), Red);
}

// A 600-wide view has halves of 300, so each coefficient takes 2 columns and coefficient 148
// covers x=296 and 297. Coefficient 150 would start at 300, where the divider stands, and is not
// drawn.
TEST(DrawSpectrum, WideViewsUseSeveralColumnsPerCoefficient) {
    ChannelData left{}, right{};
    left[148] = 12.8;
    left[150] = 12.8; // beyond the 150 coefficients a 600-wide half shows
    Surface s(700, 228);
    SpectrumState state;
    DrawSpectrum(s, state, left, right, Digital(600, 128));
    EXPECT_EQ(state.pixelsPerBin, 2);
    EXPECT_EQ(s.GetPixel(296, 30), Red);
    EXPECT_EQ(s.GetPixel(297, 30), Red);
    EXPECT_EQ(s.GetPixel(295, 30), Black);
    EXPECT_EQ(s.GetPixel(298, 30), Black);
    EXPECT_EQ(s.GetPixel(300, 30), DividerColour);
    EXPECT_FALSE(AnyPixel(s, 301, 30, 600, 31, Red));
}

TEST(DrawSpectrum, ColourStylesAndCaptionThresholds) {
    SpectrumState state;
    struct Case {
        int style, value;
        Colour colour;
    };
    const Case cases[] = {
        {1, 0, Rgb(105, 105, 105)},
        {1, 128, Rgb(255, 255, 255)},
        {2, 64, Rgb(145, 145, 145)},
        {3, 10, Rgb(247, 112, 7)},
        {4, 10, Rgb(69, 110, 216)},
        {5, 0, Rgb(55, 85, 250)},
        {5, 128, Rgb(255, 185, 50)},
        {6, 128, Rgb(250, 150, 100)},
        {7, 64, Rgb(127, 100, 128)},
        {8, 128, Rgb(0, 55, 250)},
        {9, 64, Black},
        {-5, 64, Black},
        {99, 64, Black},
    };
    // Styles 1 to 8 map the value to their own colours; any style outside that range, such as 9,
    // -5 or 99, gives black.
    for (const Case& c : cases) {
        EXPECT_EQ(SpectrumColor(state, c.style, c.value, 128, false), c.colour)
            << c.style << " " << c.value;
    }

    // Captions appear at 201 by 81 but not at 200 by 128 or 360 by 80, so, as far as these cases
    // show, they need both a width above 200 and a height above 80.
    for (auto [w, h, captions] : {std::tuple{201, 81, true}, {200, 128, false}, {360, 80, false}}) {
        Surface s(w + 100, h + 100);
        SpectrumState fresh;
        DrawLevel(s, fresh, 0.0, Digital(w, h));
        EXPECT_EQ(AnyPixel(s, 0, 0, w, 30, CaptionColour), captions) << w << "x" << h;
    }

    Surface s(460, 228);
    SpectrumState unknown;
    // With the unknown style, even full bars leave the left half's bar area entirely black.
    DrawLevel(s, unknown, 12.8, Digital(360, 128, 99));
    EXPECT_FALSE(AnyPixel(s, 0, 30, 179, 128, Red));
    EXPECT_TRUE(test::AllPixels(s, 0, 30, 179, 128, Black));
}

// Redrawing with the same style and size keeps the gradient buffer, so the data pointer is
// unchanged. A new style updates cachedStyle.
TEST(DrawSpectrum, RebuildsOnlyWhenStyleOrSizeChangeAndSurvivesBadSizes) {
    Surface s(460, 228);
    SpectrumState state;
    DrawLevel(s, state, 1.0, Digital(360, 128));
    const uint32_t* column = state.gradientColumn.data();
    DrawLevel(s, state, 1.0, Digital(360, 128));
    EXPECT_EQ(state.gradientColumn.data(), column);
    DrawLevel(s, state, 1.0, Digital(360, 128, 5));
    EXPECT_EQ(state.cachedStyle, 5);
    // Zero, negative, huge and tiny sizes with huge, NaN and infinite levels must draw without
    // failing, and the cached height is held to at most 4096.
    for (auto [w, h] : {std::pair{0, 0}, {-5, -7}, {100000, 100000}, {1, 1}, {511, 3}}) {
        DrawLevel(s, state, 1e308, Digital(w, h));
        ChannelData nan;
        nan.fill(std::numeric_limits<double>::quiet_NaN());
        ChannelData inf;
        inf.fill(std::numeric_limits<double>::infinity());
        DrawSpectrum(s, state, nan, inf, Digital(w, h));
        EXPECT_LE(state.cachedHeight, 4096);
    }
}

// Both states draw the same frames: kept is told its target still holds the last frame, and whole
// is told it does not.
TEST(DrawSpectrum, ClearingOnlyAboveTheNewBarsGivesTheSamePicturesAsClearingTheWholeView) {
    // Loud bursts, silences (the peaks fall) and random spectra, through even and odd widths,
    // mirrored halves, colour styles, bands and size changes: a target that kept its last
    // frame and gets only what the last bars and dots wrote above the new bars cleared must
    // match clearing the whole view every frame, pixel for pixel.
    struct Setup {
        int w, h, style, band;
        bool leftMirrored, rightMirrored;
    };
    const Setup setups[] = {{520, 128, 0, 0, false, false}, {521, 128, 5, 0, true, false},
                            {300, 90, 2, 4, false, true},   {301, 60, 8, 16, true, true},
                            {520, 128, 0, 0, false, false}, {1000, 300, 3, 0, true, false},
                            {1000, 100, 3, 0, true, false}, {1000, 250, 1, 0, false, false}};
    // A fixed seed makes every run draw the same frames.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-20, 20);
    SpectrumState kept, whole;
    Surface keptTarget(1100, 400), wholeTarget(1100, 400);
    int frame = 0;
    for (const Setup& setup : setups) {
        DigitalSettings d = Digital(setup.w, setup.h, setup.style);
        d.BandSize = setup.band;
        d.LeftReversal = setup.leftMirrored;
        d.RightReversal = setup.rightMirrored;
        for (int n = 0; n < 80; ++n, ++frame) {
            ChannelData left, right;
            for (size_t k = 0; k < 256; ++k) {
                // Left is silent for 5 of every 25 frames so its peaks fall. Right is loud for 3
                // of every 20 frames, silent for the next 9, then quiet and random.
                left[k] = n % 25 < 5 ? 0 : value(random);
                right[k] = n % 20 < 3 ? 40 : (n % 20 < 12 ? 0 : value(random) / 4);
            }
            // The copies are needed because DrawSpectrum may rewrite its channels when bands are
            // set.
            ChannelData left2 = left, right2 = right;
            DrawSpectrum(keptTarget, kept, left, right, d, true);
            DrawSpectrum(wholeTarget, whole, left2, right2, d, false);
            ASSERT_TRUE(std::equal(keptTarget.pixels(), keptTarget.pixels() + 1100 * 400,
                                   wholeTarget.pixels()))
                << "frame " << frame << " at " << setup.w << " x " << setup.h;
        }
    }
}

TEST(DrawSpectrum, TellsAFrameThatChangesNothingAndEveryChangeOfWhatItShows) {
    // A steady spectrum: once the peaks have fallen onto the bars, every frame draws the
    // picture the target holds, and says so; whatever moves a bar, a dot or a colour, or
    // mirrors a half, says that it drew.
    ChannelData left, right;
    for (size_t k = 0; k < 256; ++k) {
        left[k] = static_cast<double>(k % 17);
        right[k] = static_cast<double>((255 - k) % 13) / 2;
    }
    const DigitalSettings steady = Digital(360, 128);
    struct Change {
        const char* what;
        std::function<void(DigitalSettings&, ChannelData&, bool&)> apply;
    };
    const Change changes[] = {
        {"left half mirrored",
         [](DigitalSettings& d, ChannelData&, bool&) { d.LeftReversal = true; }},
        {"right half mirrored",
         [](DigitalSettings& d, ChannelData&, bool&) { d.RightReversal = true; }},
        {"another colour style", [](DigitalSettings& d, ChannelData&, bool&) { d.ColorStyle = 5; }},
        {"one bar lower", [](DigitalSettings&, ChannelData& l, bool&) { l[16] = 8; }},
        {"bands", [](DigitalSettings& d, ChannelData&, bool&) { d.BandSize = 4; }},
        {"a target that lost the frame",
         [](DigitalSettings&, ChannelData&, bool& holds) { holds = false; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        Surface target(460, 228);
        SpectrumState state;
        int unchanged = 0;
        for (int frame = 0; frame < 300; ++frame) {
            ChannelData l = left, r = right;
            const Surface before = target;
            // From the second frame on, the target holds the last frame. A false return claims
            // nothing changed, and the pixels must prove it.
            if (!DrawSpectrum(target, state, l, r, steady, frame > 0)) {
                ++unchanged;
                ASSERT_TRUE(
                    std::equal(target.pixels(), target.pixels() + 460 * 228, before.pixels()))
                    << "frame " << frame;
            }
        }
        // The early frames draw while the peaks fall onto the bars, but a steady input must then
        // settle into unchanged frames.
        EXPECT_GT(unchanged, 200);
        DigitalSettings d = steady;
        ChannelData l = left, r = right;
        bool holds = true;
        // Each change is applied after the steady run and must make DrawSpectrum report that it
        // drew.
        change.apply(d, l, holds);
        EXPECT_TRUE(DrawSpectrum(target, state, l, r, d, holds));
    }
}

} // namespace
} // namespace ondrel
