/*
 * Draws the analog view: two needles over a background drawn once into a cached surface and
 * reused. FitBackground rebuilds the cache, the layout and the needle pen whenever the size or
 * display scale changes. DrawAnalog steps each needle toward its channel's meter level, puts the
 * cached background back over the previous needles, draws the new ones and records their end
 * points and pixel boxes in the state for the next frame. When neither needle end moved and the
 * target still holds the last picture, it draws nothing.
 */
#include "views/Analog.h"

#include "views/LineBands.h"
#include "views/MeterLevel.h"
#include "views/ViewLimits.h"

#include <algorithm>
#include <cmath>

namespace ondrel {
namespace {

constexpr double AngleStep = 0.015707963267948967; // π/200
// Scale point j lies at angle (j + 30) × AngleStep, so the arc runs from 30 to 169 steps.
constexpr int ScalePoints = 140;

constexpr Argb DiscColour = MakeArgb(255, 0, 0, 0);
constexpr Argb GreenSpan = MakeArgb(255, 40, 200, 40);
constexpr Argb YellowSpan = MakeArgb(255, 220, 220, 0);
constexpr Argb RedSpan = MakeArgb(255, 220, 0, 0);
constexpr Argb CaptionArgb = MakeArgb(255, 240, 240, 240);
constexpr Argb LabelArgb = MakeArgb(255, 200, 200, 200);
constexpr Argb NeedleArgb = MakeArgb(255, 250, 100, 100);

// The classic font call's script-family request for the dial captions.
Font DialFont(int height, bool underline) {
    constexpr int Bold = 700, TrueTypePrecision = 4, DraftQuality = 1, ScriptFamily = 64;
    return MakeFont(height, 0, 0, 0, Bold, true, underline, false, 0, TrueTypePrecision, 0,
                    DraftQuality, ScriptFamily, nullptr);
}

// The needle length is negative, so the points lie above the pivot and run left to right as j
// grows; at 0.89 of that length the scale sits inside the needle's sweep, about 128 pixels out
// when h is 128.
void ScalePointsOf(const AnalogLayout& layout, int pivotX, PointF (&points)[ScalePoints]) {
    const double radius = layout.needleLength * 0.89;
    for (int j = 0; j < ScalePoints; ++j) {
        const double angle = (j + 30) * AngleStep;
        points[j].x = static_cast<float>(pivotX + radius * std::cos(angle));
        points[j].y = static_cast<float>(layout.pivotY + radius * std::sin(angle));
    }
}

void DrawBackground(AnalogState& state, int w, int h, int scale) {
    Surface& cache = state.cache;
    AnalogLayout& layout = state.layout;
    // The needle ends round; the scale pens below keep a new pen's flat ends.
    state.needlePen = SmoothPen{NeedleArgb, static_cast<float>(w * 0.004), LineCaps::Round};
    cache.SetScale(scale);
    cache.Resize(w, h);
    cache.FillRect(0, 0, w, h, Black);

    // Pivots a quarter of the width in from each side and a quarter of the height below the bottom
    // edge, so only the upper part of each sweep shows.
    layout.pivotLeftX = static_cast<int>(w * 0.25);
    layout.pivotRightX = static_cast<int>(w * 0.75);
    layout.pivotY = static_cast<int>(h * 1.25);
    layout.needleLength = h * -1.125;

    // Discs only above 100 pixels of height: with h = 128 each is 66 pixels wide, its top at y =
    // 120, just inside the bottom edge.
    if (h > 100) {
        const int d = static_cast<int>(h * 0.52);
        const int dx = static_cast<int>(h * 0.26), dy = static_cast<int>(h * 0.32);
        cache.SmoothFillEllipse(layout.pivotLeftX - dx, layout.pivotY - dy, d, d, DiscColour);
        cache.SmoothFillEllipse(layout.pivotRightX - dx, layout.pivotY - dy, d, d, DiscColour);
    }

    PointF left[ScalePoints], right[ScalePoints];
    ScalePointsOf(layout, layout.pivotLeftX, left);
    ScalePointsOf(layout, layout.pivotRightX, right);
    struct Span {
        Argb colour;
        int first, count;
    };
    // The red span starts inside the yellow one and is drawn over it.
    for (Span span : {Span{GreenSpan, 0, 70}, Span{YellowSpan, 69, 34}, Span{RedSpan, 96, 43}}) {
        const SmoothPen spanPen{span.colour, 2.0f};
        cache.SmoothBeziers(left + span.first, span.count, spanPen);
        cache.SmoothBeziers(right + span.first, span.count, spanPen);
    }

    if (h > 60) {
        const Font captions = DialFont(static_cast<int>(h * 0.13), true);
        cache.SmoothText(w * 0.17, h * 0.42, "Left Channel.", captions, CaptionArgb);
        cache.SmoothText(w * 0.66, h * 0.42, "Right Channel.", captions, CaptionArgb);

        const Font label = DialFont(static_cast<int>(h * 0.183), false);
        cache.SmoothText(w * 0.21875, h * 0.7, "VU", label, LabelArgb);
        cache.SmoothText(w * 0.72, h * 0.7, "VU", label, LabelArgb);
        cache.SelectFont(label);
        cache.SetBackgroundColour(Black);
        cache.SetTextColour(White);
        cache.WriteText(static_cast<int>(w * 0.21875), static_cast<int>(h * 0.7), "VU");
        cache.WriteText(static_cast<int>(w * 0.72), static_cast<int>(h * 0.7), "VU");
    }
}

} // namespace

// Rises at most 4 per call, halving the gap once it is 4 or less, and falls 2 whenever not below
// the target. With target 30: 20, 24, 28, 29, 29.5.
double StepNeedle(double needle, int target) {
    if (needle < target) {
        return target - needle > 4 ? needle + 4 : (needle + target) * 0.5;
    }
    return needle - 2;
}

// Value 0 points at 35 steps and value 65 straight up at 100 steps; the integer cast lets a small
// needle move leave the end point unchanged.
NeedleEnd NeedleEndPoint(const AnalogLayout& layout, int pivotX, double value) {
    const double angle = (value + 35) * AngleStep;
    return {pivotX + static_cast<int>(layout.needleLength * std::cos(angle)),
            layout.pivotY + static_cast<int>(layout.needleLength * std::sin(angle))};
}

// Rebuilds the background if the size or the display scale changed; true when it did.
bool FitBackground(AnalogState& state, int w, int h, int scale) {
    if (state.hasCache && w == state.cachedWidth && h == state.cachedHeight &&
        scale == state.cache.scale()) {
        return false;
    }
    state.cachedWidth = w;
    state.cachedHeight = h;
    DrawBackground(state, w, h, scale);
    state.hasCache = true;
    ++state.backgroundBuilds;
    return true;
}

// Draws only the background, rebuilding it if needed, and returns the needle pen so the caller can
// draw needles in the same style.
const SmoothPen& DrawAnalogBackground(Surface& target, AnalogState& state, int width, int height) {
    const int w = ClampViewDimension(width), h = ClampViewDimension(height);
    FitBackground(state, w, h, target.scale());
    target.BitBlt(0, 0, w, h, state.cache, 0, 0);
    return state.needlePen;
}

namespace {

// Writes the boxes of every pixel a needle from (x1, y1) to (x2, y2) can touch (its line, the
// round caps, the anti-aliased fringe, with room to spare) to `boxes`; returns how many.
size_t NeedleBoxes(int x1, int y1, int x2, int y2, const SmoothPen& pen,
                   std::span<PixelBox> boxes) {
    // Reach is the pen width rounded up plus 3 pixels: a 360-pixel-wide view has a 1.44-pixel pen,
    // so reach 5. Each needle gets at most NeedleBands boxes.
    const int reach = static_cast<int>(std::ceil(pen.width)) + 3;
    return LineBands(x1, y1, x2, y2, reach, boxes.first(AnalogState::NeedleBands));
}

} // namespace

bool DrawAnalog(Surface& target, AnalogState& state, const ChannelData& right,
                const ChannelData& left, int width, int height, bool targetHoldsLastFrame) {
    const int w = ClampViewDimension(width), h = ClampViewDimension(height);
    const bool rebuilt = FitBackground(state, w, h, target.scale());
    const SmoothPen& pen = state.needlePen;
    // MeterLevel is halved by integer division to form the target; the clamps below keep a falling
    // needle, which drops by 2, from going under 0.
    state.needleLeft = StepNeedle(state.needleLeft, MeterLevel(left) / 2);
    state.needleRight = StepNeedle(state.needleRight, MeterLevel(right) / 2);
    state.needleLeft = std::max(state.needleLeft, 0.0);
    state.needleRight = std::max(state.needleRight, 0.0);

    const AnalogLayout& layout = state.layout;
    const NeedleEnd leftEnd = NeedleEndPoint(layout, layout.pivotLeftX, state.needleLeft);
    const NeedleEnd rightEnd = NeedleEndPoint(layout, layout.pivotRightX, state.needleRight);
    // Needles where the last frame drew them (at rest, or on a steady sound): the picture is
    // the last one, which the target still holds.
    if (targetHoldsLastFrame && !rebuilt && state.needlesDrawn && leftEnd.x == state.drawnLeftX &&
        leftEnd.y == state.drawnLeftY && rightEnd.x == state.drawnRightX &&
        rightEnd.y == state.drawnRightY) {
        return false;
    }
    // The previous needles are erased from the cache using last frame's boxes; the flag is false
    // whenever the background was just rebuilt or the target may not hold the last picture.
    target.RestoreBackground(state.cache, w, h,
                             std::span<const PixelBox>(state.needleBoxes, state.needleBoxCount),
                             targetHoldsLastFrame && !rebuilt);
    target.SmoothLine(layout.pivotLeftX, layout.pivotY, leftEnd.x, leftEnd.y, pen);
    target.SmoothLine(layout.pivotRightX, layout.pivotY, rightEnd.x, rightEnd.y, pen);
    const std::span<PixelBox> boxes(state.needleBoxes);
    // The right needle's boxes follow the left's in one array, which must therefore have room for
    // both needles' bands.
    state.needleBoxCount =
        NeedleBoxes(layout.pivotLeftX, layout.pivotY, leftEnd.x, leftEnd.y, pen, boxes);
    state.needleBoxCount += NeedleBoxes(layout.pivotRightX, layout.pivotY, rightEnd.x, rightEnd.y,
                                        pen, boxes.subspan(state.needleBoxCount));
    state.needlesDrawn = true;
    state.drawnLeftX = leftEnd.x;
    state.drawnLeftY = leftEnd.y;
    state.drawnRightX = rightEnd.x;
    state.drawnRightY = rightEnd.y;
    return true;
}

} // namespace ondrel
