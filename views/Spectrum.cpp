#include "views/Spectrum.h"

#include "views/Captions.h"
#include "views/ViewLimits.h"

#include <algorithm>
#include <cmath>

namespace ondrel {
namespace {

// A channel term trunc(k × t) taken modulo 256.
unsigned Term(double k, double t) {
    return static_cast<unsigned>(static_cast<int>(k * t)) & 0xFF;
}

void GroupBands(ChannelData& left, ChannelData& right, int n) {
    double leftSum = 0, rightSum = 0;
    const double share = 1.0 / n;
    for (int j = 1; j < 256; ++j) {
        leftSum += std::fabs(left[j]);
        rightSum += std::fabs(right[j]);
        if (j % n == 0) {
            const double leftAverage = leftSum * share, rightAverage = rightSum * share;
            for (int i = j - n; i <= j - 2; ++i) {
                left[i] = leftAverage;
                right[i] = rightAverage;
            }
            left[j - 1] = 0;
            right[j - 1] = 0;
            leftSum = rightSum = 0;
        }
    }
}

// trunc(magnitude × scale), lowered to h; NaN draws no bar.
int BarHeight(double value, double scale, int h) {
    const double pixels = std::fabs(value) * scale;
    if (pixels >= h) {
        return h;
    }
    return pixels >= 0 ? static_cast<int>(pixels) : 0;
}

void RebuildCache(SpectrumState& s, int style, int w, int h) {
    s.cachedStyle = style;
    s.cachedWidth = w;
    s.cachedHeight = h;
    s.pixelsPerBin = std::max(w / 256, 1);
    s.barScale = h * 0.078125;
    s.peakFall = h * 0.005;
    s.gradientColumn.assign(static_cast<size_t>(h), PixelOf(Black));
    s.hasGradientColumn = true;
    // Only every second row takes a colour; row h - 0 lies below the column.
    for (int i = 0; i < h; i += 2) {
        const Colour colour = SpectrumColor(s, style, i, h, true);
        if (i > 0) {
            s.gradientColumn[h - i] = PixelOf(colour);
        }
    }
}

// The view's column of bar i of a half starting at `start`, drawn leftward when mirrored.
int ColumnOf(int i, bool mirrored, int start) {
    return mirrored ? start - i : start + i;
}

// Lowers tops[x] to the top row of this frame's bar in each column x of a half.
void BarTops(const SpectrumState& s, const ChannelData& values, int w, int h, bool mirrored,
             int start, int* tops) {
    for (int i = 0; 2 * i < w; ++i) {
        const int x = ColumnOf(i, mirrored, start);
        if (x >= 0 && x < w) {
            const int k = std::min(i / s.pixelsPerBin, 255);
            tops[x] = std::min(tops[x], h - BarHeight(values[k], s.barScale, h));
        }
    }
}

// Draws a half's bars and peak dots, lowering written[x] to the highest row written in each
// column x of the view, and notes each bar's height and dot's row at `marks`, two per bar.
void DrawHalf(Surface& target, SpectrumState& s, const ChannelData& values, double* peaks,
              int style, int w, int h, bool mirrored, int start, int* written, int* marks) {
    const uint32_t* column = s.gradientColumn.data();
    Colour peakColour = Black;
    for (int i = 0; 2 * i < w; ++i) {
        const int k = std::min(i / s.pixelsPerBin, 255);
        const int v = BarHeight(values[k], s.barScale, h);
        if (i % s.pixelsPerBin == 0) {
            peaks[k] = std::max(static_cast<double>(v), peaks[k] - s.peakFall);
            peakColour = SpectrumColor(s, style, static_cast<int>(peaks[k]), h, false);
        }
        const int x = ColumnOf(i, mirrored, start);
        if (x >= 0 && x < target.width()) {
            uint32_t* pixels = target.pixels();
            const int bottom = std::min(h, target.height());
            for (int row = h - v; row < bottom; ++row) {
                pixels[static_cast<size_t>(row) * target.width() + x] = column[row];
            }
            target.ForgetDeviceDetail(PixelBox{x, h - v, x + 1, bottom});
        }
        const int dot = h - static_cast<int>(peaks[k]);
        target.SetPixel(x, dot, peakColour);
        marks[2 * i] = v;
        marks[2 * i + 1] = dot;
        if (x >= 0 && x < w) {
            written[x] = std::min({written[x], h - v, dot});
        }
    }
}

// Blackens, in each column x of the view, the rows the last frame wrote above this frame's
// bar top, tops[x]: what the new bars will not cover.
void ClearAboveBars(Surface& target, const SpectrumState& s, const int* tops, int w, int h) {
    const int columns = std::min(w, target.width());
    const int rows = std::min(h, target.height());
    uint32_t* pixels = target.pixels();
    const uint32_t black = PixelOf(Black);
    for (int x = 0; x < columns; ++x) {
        const int end = std::min(tops[x], rows);
        for (int row = std::max(s.drawnTop[x], 0); row < end; ++row) {
            pixels[static_cast<size_t>(row) * target.width() + x] = black;
        }
        target.ForgetDeviceDetail(PixelBox{x, s.drawnTop[x], x + 1, end});
    }
}

} // namespace

Colour SpectrumColor(SpectrumState& s, int style, int value, int height, bool rebuildLevels) {
    const auto kind = static_cast<SpectrumStyle>(style);
    if (rebuildLevels && kind == SpectrumStyle::Classic) {
        s.classicLevel[0] = static_cast<int>(0.484375 * height);
        s.classicLevel[1] = static_cast<int>(0.5 * height);
        s.classicLevel[2] = static_cast<int>(0.734375 * height);
        s.classicLevel[3] = static_cast<int>(0.75 * height);
        s.classicColor[0] = White;
        s.classicColor[1] = Rgb(220, 220, 0);
        s.classicColor[2] = White;
        s.classicColor[3] = Rgb(220, 0, 0);
    }
    if (kind == SpectrumStyle::Classic) {
        for (int j = 3; j >= 0; --j) {
            if (value >= s.classicLevel[j]) {
                return s.classicColor[j];
            }
        }
        return Rgb(40, 200, 40);
    }
    if (kind == SpectrumStyle::Flame) {
        return Rgb(247, 112, 7);
    }
    if (kind == SpectrumStyle::Splash) {
        return Rgb(69, 110, 216);
    }
    if (height <= 0) {
        return Black;
    }
    const double t = static_cast<double>(value) / height;
    switch (kind) {
    case SpectrumStyle::WhiteBlack: {
        const unsigned g = (105 + Term(150, t)) & 0xFF;
        return Rgb(g, g, g);
    }
    case SpectrumStyle::WhiteDarkBlack: {
        const unsigned g = (35 + Term(220, t)) & 0xFF;
        return Rgb(g, g, g);
    }
    case SpectrumStyle::Gradient1:
        return Rgb(55 + Term(200, t), 85 + Term(100, t), 250 - Term(200, t));
    case SpectrumStyle::Gradient2:
        return Rgb(50 + Term(200, t), 50 + Term(100, t), 250 - Term(150, t));
    case SpectrumStyle::Gradient3:
        return Rgb(Term(255, t), 100, 255 - Term(255, t));
    case SpectrumStyle::Gradient4:
        return Rgb(0, 255 - Term(200, t), 150 + Term(100, t));
    default:
        return Black; // a style number no style has (an edited settings file)
    }
}

bool DrawSpectrum(Surface& target, SpectrumState& s, ChannelData& left, ChannelData& right,
                  const DigitalSettings& digital, bool targetHoldsLastFrame) {
    const int w = ClampViewDimension(digital.DigitalSize.Width);
    const int h = ClampViewDimension(digital.DigitalSize.Height);
    const int half = w / 2;
    const int style = digital.ColorStyle;
    const bool leftMirrored = digital.LeftReversal, rightMirrored = digital.RightReversal;
    const int leftStart = leftMirrored ? half : 0;
    const int rightStart = rightMirrored ? 2 * half : half;

    if (digital.BandSize > 0) {
        GroupBands(left, right, digital.BandSize);
    }
    const bool rebuilt =
        style != s.cachedStyle || w != s.cachedWidth || h != s.cachedHeight || !s.hasGradientColumn;
    if (rebuilt) {
        RebuildCache(s, style, w, h);
    }
    // Two marks per bar, (w + 1) / 2 bars a half: allocated once per width.
    const size_t halfMarks = 2 * static_cast<size_t>((w + 1) / 2);
    if (s.marks.size() != 2 * halfMarks) {
        s.marks.resize(2 * halfMarks);
    }

    // The columns' tops: allocated once per width.
    if (s.barTop.size() != static_cast<size_t>(w)) {
        s.barTop.resize(static_cast<size_t>(w));
    }
    std::fill(s.barTop.begin(), s.barTop.end(), h);
    const bool holdsLastFrame = targetHoldsLastFrame && s.drawnWidth == w && s.drawnHeight == h &&
                                s.drawnTop.size() == static_cast<size_t>(w);
    if (holdsLastFrame) {
        BarTops(s, left, w, h, leftMirrored, leftStart, s.barTop.data());
        BarTops(s, right, w, h, rightMirrored, rightStart, s.barTop.data());
        ClearAboveBars(target, s, s.barTop.data(), w, h);
        std::fill(s.barTop.begin(), s.barTop.end(), h);
    } else {
        target.FillRect(0, 0, w, h, Black);
    }
    if (w > 200 && h > 80) {
        DrawChannelCaptions(target, static_cast<int>(0.1 * w), 10, static_cast<int>(0.583 * w), 10);
    }
    DrawHalf(target, s, left, s.peakLeft, style, w, h, leftMirrored, leftStart, s.barTop.data(),
             s.marks.data());
    DrawHalf(target, s, right, s.peakRight, style, w, h, rightMirrored, rightStart, s.barTop.data(),
             s.marks.data() + halfMarks);

    target.SelectPen(Pen{2, DividerColour});
    target.MoveTo(half, h);
    target.LineTo(half, 0);

    // Drawn over the last frame, the same bars and dots in the same places give the same
    // pixels: every pixel this frame wrote it wrote as that frame did, and it cleared none.
    const bool changed = !holdsLastFrame || rebuilt || leftMirrored != s.drawnLeftMirrored ||
                         rightMirrored != s.drawnRightMirrored || s.marks != s.drawnMarks;
    s.drawnTop.swap(s.barTop);
    s.drawnMarks.swap(s.marks);
    s.drawnWidth = w;
    s.drawnHeight = h;
    s.drawnLeftMirrored = leftMirrored;
    s.drawnRightMirrored = rightMirrored;
    return changed;
}

} // namespace ondrel
