/*
 * Implements a software raster surface: pixels live in a PixelStore, and drawing calls write them
 * directly or through Plot. A device layer at scale_ is told which boxes were overwritten, which
 * were copied from another surface, and which to prepare or stamp. Lines walk only the steps of
 * their major axis that lie on the surface. Lines, discs and ellipses clip each pixel span to the
 * surface. Resize resets all drawing state, so pens, brushes and fonts must be set again after it.
 * StretchBlt caches its index tables in stretch_ until a size changes.
 */
#include "views/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ondrel {
namespace {

// The minor-axis offset of a line at `step` pixels along its major axis: the nearest pixel to
// the exact line, halves rounded up. Step, major and minor lie within ±2^32 (ends are ints),
// so the product needs more than 64 bits; the result is at most |minor|.
long long MinorAt(long long step, long long major, long long minor) {
    // __extension__ allows GCC and Clang's 128-bit integer without a pedantic warning.
    __extension__ using Wide = __int128;
    // Dividing (2·step·minor + major) by 2·major gives floor(step·minor/major + 1/2). With major 4
    // and minor 1, step 1 gives 6/8 → 0 and step 2 gives 8/8 → 1.
    const Wide numerator = 2 * static_cast<Wide>(step) * minor + major;
    const Wide denominator = 2 * static_cast<Wide>(major);
    Wide q = numerator / denominator;
    // C++ division truncates toward zero, so negative quotients are stepped down to the floor.
    // With minor -1 and step 3, the numerator -2 gives 0, which becomes -1, the pixel nearest
    // -0.75.
    if (numerator % denominator != 0 && numerator < 0) {
        --q;
    }
    return static_cast<long long>(q);
}

// `value` rounded down (or up) and clamped to 0..limit, as a pixel index bound.
int FloorWithin(double value, int limit) {
    // The clamp happens in double before the cast, so huge or negative values cannot overflow int.
    return static_cast<int>(std::clamp(std::floor(value), 0.0, static_cast<double>(limit)));
}
int CeilWithin(double value, int limit) {
    return static_cast<int>(std::clamp(std::ceil(value), 0.0, static_cast<double>(limit)));
}

// The steps 0 to `last` along a line's major axis whose coordinate origin + direction × step
// lies on the surface, 0 to limit - 1: first > last when none does.
struct StepRange {
    long long first;
    long long last;
};
// Solves 0 <= origin ± step <= limit - 1 for step. For origin -5, direction +1, limit 10 and last
// 20, the steps are 5 to 14.
StepRange VisibleSteps(long long origin, long long direction, long long last, long long limit) {
    if (direction > 0) {
        return {std::max(0LL, -origin), std::min(last, limit - 1 - origin)};
    }
    return {std::max(0LL, origin - (limit - 1)), std::min(last, origin)};
}

} // namespace

void Surface::Resize(int width, int height) {
    painter_.Reset();
    devicePainter_.Reset();
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // width × height is computed in size_t, so large sizes do not overflow int.
    pixels_.Assign(static_cast<size_t>(width_) * height_, PixelOf(Black));
    layer_.Reset(width_, height_, scale_);
    pen_ = Pen{};
    brush_ = White;
    curX_ = curY_ = 0;
    font_ = DefaultGuiFont();
    textColour_ = Black;
    backgroundColour_ = White;
    stretchMode_ = StretchMode::Plain;
}

void Surface::SetScale(int scale) {
    // The layer is rebuilt only when the clamped scale really changes.
    scale = std::clamp(scale, 1, 8);
    if (scale != scale_) {
        scale_ = scale;
        devicePainter_.Reset();
        layer_.Reset(width_, height_, scale_);
    }
}

Colour Surface::GetPixel(int x, int y) const {
    // Reads off the surface give Black rather than touching memory.
    if (!Inside(x, y)) {
        return Black;
    }
    return ColourOf(pixels_[static_cast<size_t>(y) * width_ + x]);
}

void Surface::SetPixel(int x, int y, Colour colour) {
    Plot(x, y, PixelOf(colour));
}

void Surface::FillRect(int left, int top, int right, int bottom, Colour colour) {
    // Clamped into the surface first, so that no pointer is ever formed beyond a row.
    left = std::clamp(left, 0, width_);
    // right is clamped to at least left, so a reversed rectangle fills nothing.
    right = std::clamp(right, left, width_);
    top = std::clamp(top, 0, height_);
    bottom = std::clamp(bottom, top, height_);
    const uint32_t pixel = PixelOf(colour);
    for (int y = top; y < bottom; ++y) {
        uint32_t* row = pixels_.data() + static_cast<size_t>(y) * width_;
        std::fill(row + left, row + right, pixel);
    }
    // The layer is given the clamped box, the pixels actually filled.
    layer_.Forget(PixelBox{left, top, right, bottom});
}

void Surface::LineTo(int x, int y) {
    const uint32_t pixel = PixelOf(pen_.colour);
    if (pen_.width <= 1) {
        ThinLine(curX_, curY_, x, y, pixel);
    } else {
        WideLine(curX_, curY_, x, y, pixel);
    }
    // The pen position moves to the end point even when nothing was drawn.
    curX_ = x;
    curY_ = y;
}

// Walks only the part of the major axis that lies on the surface, so that a line far off the
// surface (a gain that throws a trace many views away) costs no more than one across it.
void Surface::ThinLine(int x0, int y0, int x1, int y1, uint32_t pixel) {
    const long long dx = static_cast<long long>(x1) - x0;
    const long long dy = static_cast<long long>(y1) - y0;
    if (dx == 0 && dy == 0) {
        return;
    }
    // A line at exactly 45 degrees is walked along x.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const long long major = xMajor ? dx : dy;
    const long long minor = xMajor ? dy : dx;
    const long long direction = major > 0 ? 1 : -1;
    const long long length = std::llabs(major); // pixels drawn: the last one is left out
    const long long origin = xMajor ? x0 : y0;
    const long long limit = xMajor ? width_ : height_;
    // The last step is length - 1, so the end point itself is never plotted by a thin line.
    const StepRange steps = VisibleSteps(origin, direction, length - 1, limit);
    for (long long step = steps.first; step <= steps.last; ++step) {
        const long long along = origin + direction * step;
        const long long across = (xMajor ? y0 : x0) + MinorAt(step, length, minor);
        // The minor coordinate is clipped pixel by pixel, because a steep enough line can leave
        // the surface within the visible major range.
        if (across < 0 || across >= (xMajor ? height_ : width_)) {
            continue;
        }
        if (xMajor) {
            Plot(static_cast<int>(along), static_cast<int>(across), pixel);
        } else {
            Plot(static_cast<int>(across), static_cast<int>(along), pixel);
        }
    }
}

void Surface::WideLine(int x0, int y0, int x1, int y1, uint32_t pixel) {
    const int w = pen_.width;
    const long long dx = static_cast<long long>(x1) - x0;
    const long long dy = static_cast<long long>(y1) - y0;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const long long major = xMajor ? dx : dy;
    const long long minor = xMajor ? dy : dx;
    // Unlike ThinLine, a zero major gets direction +1, so a zero-length wide line still draws its
    // span and discs.
    const long long direction = major >= 0 ? 1 : -1;
    const long long length = std::llabs(major);
    const long long origin = xMajor ? x0 : y0;
    const long long limit = xMajor ? width_ : height_;
    const long long acrossLimit = xMajor ? height_ : width_;
    // The last step is length, so a wide line includes its end point.
    const StepRange steps = VisibleSteps(origin, direction, length, limit);
    for (long long step = steps.first; step <= steps.last; ++step) {
        const long long along = origin + direction * step;
        // A zero-length line skips MinorAt, whose divisor would be zero.
        const long long centre =
            (xMajor ? y0 : x0) + (length == 0 ? 0 : MinorAt(step, length, minor));
        // The span runs from centre - w/2 for w pixels: for centre 10, width 2 covers 9 and 10,
        // and width 3 covers 9 to 11.
        const long long from = std::max(centre - w / 2, 0LL);
        const long long to = std::min(centre - w / 2 + w, acrossLimit);
        for (long long across = from; across < to; ++across) {
            if (xMajor) {
                Plot(static_cast<int>(along), static_cast<int>(across), pixel);
            } else {
                Plot(static_cast<int>(across), static_cast<int>(along), pixel);
            }
        }
    }
    // Round ends: discs of the pen's width around both end points, centred like the spans.
    const double offset = w / 2.0 - w / 2;
    const double cx0 = x0 + (xMajor ? 0.5 : offset), cy0 = y0 + (xMajor ? offset : 0.5);
    const double cx1 = x1 + (xMajor ? 0.5 : offset), cy1 = y1 + (xMajor ? offset : 0.5);
    Disc(cx0, cy0, w / 2.0, pixel);
    Disc(cx1, cy1, w / 2.0, pixel);
}

void Surface::Disc(double cx, double cy, double radius, uint32_t pixel) {
    const int left = FloorWithin(cx - radius, width_);
    const int right = CeilWithin(cx + radius, width_);
    const int top = FloorWithin(cy - radius, height_);
    const int bottom = CeilWithin(cy + radius, height_);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            // Pixels are tested at their centres, so a disc of radius 0.5 at (x + 0.5, y + 0.5)
            // covers just that pixel.
            const double ex = x + 0.5 - cx, ey = y + 0.5 - cy;
            if (ex * ex + ey * ey <= radius * radius) {
                Plot(x, y, pixel);
            }
        }
    }
}

// Plots the pen's ring between the ellipses grown and shrunk by half the pen width, and fills the
// inside with the brush.
void Surface::Ellipse(int left, int top, int right, int bottom) {
    const double cx = (static_cast<double>(left) + right) / 2;
    const double cy = (static_cast<double>(top) + bottom) / 2;
    const double a = std::abs(static_cast<double>(right) - left) / 2;
    const double b = std::abs(static_cast<double>(bottom) - top) / 2;
    const double half = pen_.width / 2.0;
    const double outerA = a + half, outerB = b + half;
    const double innerA = a - half, innerB = b - half;
    const int x0 = FloorWithin(cx - outerA, width_);
    const int x1 = CeilWithin(cx + outerA, width_);
    const int y0 = FloorWithin(cy - outerB, height_);
    const int y1 = CeilWithin(cy + outerB, height_);
    const uint32_t penPixel = PixelOf(pen_.colour);
    const uint32_t brushPixel = PixelOf(brush_);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const double px = x + 0.5 - cx, py = y + 0.5 - cy;
            const double outer = (px * px) / (outerA * outerA) + (py * py) / (outerB * outerB);
            if (outer > 1.0) {
                continue;
            }
            // When the inner ellipse has no positive axes (a pen at least as wide as the shape),
            // every covered pixel takes the pen colour.
            const bool inside = innerA > 0 && innerB > 0 &&
                                (px * px) / (innerA * innerA) + (py * py) / (innerB * innerB) < 1.0;
            Plot(x, y, inside ? brushPixel : penPixel);
        }
    }
}

PixelBox Surface::SmoothBox(double left, double top, double right, double bottom, double penWidth) {
    // The box reaches half the pen width plus two pixels beyond the shape on every side.
    const double reach = std::max(penWidth, 0.0) / 2 + 2;
    // Clamped well inside int (NaN to the low end) before converting; the device layer clips
    // the box to the surface.
    const auto edge = [](double v) {
        // NaN fails v >= -1e9, so it becomes -1e9.
        return static_cast<int>(!(v >= -1e9) ? -1e9 : std::min(v, 1e9));
    };
    return PixelBox{edge(std::floor(std::min(left, right) - reach)),
                    edge(std::floor(std::min(top, bottom) - reach)),
                    edge(std::ceil(std::max(left, right) + reach)) + 1,
                    edge(std::ceil(std::max(top, bottom) + reach)) + 1};
}

bool Surface::PrepareDeviceDetail(std::span<const PixelBox> boxes) {
    if (!DrawsDeviceDetail()) {
        return false;
    }
    bool any = false;
    for (const PixelBox& box : boxes) {
        // |= does not short-circuit, so every box is prepared even after one succeeds.
        any |= layer_.Prepare(pixels_.data(), box);
    }
    return any;
}

void Surface::StampDeviceDetail(std::span<const PixelBox> boxes) {
    for (const PixelBox& box : boxes) {
        layer_.Stamp(pixels_.data(), box);
    }
}

void Surface::WriteText(int x, int y, std::string_view text) {
    textCells_.Draw(*this, x, y, text, font_, textColour_, backgroundColour_);
}

void Surface::BitBlt(int x, int y, int width, int height, const Surface& source, int sx, int sy) {
    // Clip the block so that both its source and its target pixels exist.
    long long tx = x, ty = y, fx = sx, fy = sy, w = width, h = height;
    // Moves a negative start on either side to zero and shrinks the size to match. For a target of
    // -3, a source of 0 and size 10, the result is target 0, source 3 and size 7.
    auto clip = [&](long long& target, long long& from, long long& size, long long targetLimit,
                    long long sourceLimit) {
        if (target < 0) {
            from -= target;
            size += target;
            target = 0;
        }
        if (from < 0) {
            target -= from;
            size += from;
            from = 0;
        }
        size = std::min({size, targetLimit - target, sourceLimit - from});
    };
    clip(tx, fx, w, width_, source.width_);
    clip(ty, fy, h, height_, source.height_);
    if (w <= 0 || h <= 0) {
        return;
    }
    // Rows go bottom-up when the target lies below the source on one surface; memmove keeps
    // each row right whichever way it overlaps.
    const bool upward = (&source == this) && ty > fy;
    for (long long i = 0; i < h; ++i) {
        const long long row = upward ? h - 1 - i : i;
        const uint32_t* from = source.pixels_.data() + (fy + row) * source.width_ + fx;
        uint32_t* to = pixels_.data() + (ty + row) * width_ + tx;
        // memmove rather than memcpy, because source and target rows may overlap on one surface.
        std::memmove(to, from, static_cast<size_t>(w) * sizeof(uint32_t));
    }
    // The block's device detail goes with it, when the source has some at this scale.
    const int bx = static_cast<int>(tx), by = static_cast<int>(ty);
    // Device detail is copied only from another surface at the same scale. Anything else leaves
    // the target box forgotten.
    if (&source != this && source.layer_.active() && source.scale_ == scale_) {
        layer_.Copy(source.layer_, static_cast<int>(fx), static_cast<int>(fy), static_cast<int>(w),
                    static_cast<int>(h), bx, by);
    } else {
        layer_.Forget(PixelBox{bx, by, bx + static_cast<int>(w), by + static_cast<int>(h)});
    }
}

void Surface::RestoreBackground(const Surface& background, int width, int height,
                                std::span<const PixelBox> changed, bool onlyChanged) {
    if (!onlyChanged) {
        BitBlt(0, 0, width, height, background, 0, 0);
        return;
    }
    for (const PixelBox& box : changed) {
        // Each changed box is clipped to width × height; BitBlt then clips it to both surfaces.
        const int left = std::max(box.left, 0), top = std::max(box.top, 0);
        const int right = std::min(box.right, width), bottom = std::min(box.bottom, height);
        if (left < right && top < bottom) {
            BitBlt(left, top, right - left, bottom - top, background, left, top);
        }
    }
}

// start[d] is the first source index of target d, and start[target] equals source. Shrinking
// rounds up: target 3 from source 8 gives 0, 3, 6, 8. Enlarging rounds down: target 8 from source
// 3 gives 0, 0, 0, 1, 1, 1, 2, 2, 3.
void Surface::StretchStarts(std::vector<int>& start, int target, int source) {
    start.resize(static_cast<size_t>(target) + 1);
    for (int d = 0; d <= target; ++d) {
        const long long scaled = static_cast<long long>(d) * source;
        start[d] =
            static_cast<int>(target < source ? (scaled + target - 1) / target : scaled / target);
    }
}

void Surface::StretchBlt(int width, int height, const Surface& source, int sx, int sy, int sw,
                         int sh) {
    // A copy onto itself is refused, because rows are written while source rows are still read.
    if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0 || sx < 0 || sy < 0 ||
        sw > source.width_ - sx || sh > source.height_ - sy || &source == this) {
        return;
    }
    StretchTables& t = stretch_;
    // The tables and the row accumulator are rebuilt only when a size changes.
    if (t.sourceWidth != sw || t.sourceHeight != sh || t.width != width || t.height != height) {
        StretchStarts(t.columnStart, width, sw);
        StretchStarts(t.rowStart, height, sh);
        t.row.resize(sw);
        t.sourceWidth = sw;
        t.sourceHeight = sh;
        t.width = width;
        t.height = height;
    }
    // Only WhiteOnBlack mode ORs every covered source pixel. Otherwise each target takes its first
    // source pixel: rowEnd is rowBegin + 1, and first equals last.
    const bool orMode = stretchMode_ == StretchMode::WhiteOnBlack;
    const bool shrinkX = width < sw && orMode, shrinkY = height < sh && orMode;
    // Rows and columns beyond this surface are never written, though the tables cover the full
    // requested size.
    const int rows = std::min(height, height_), columns = std::min(width, width_);
    layer_.Forget(PixelBox{0, 0, columns, rows});
    auto sourceRow = [&](int r) {
        return source.pixels_.data() + static_cast<size_t>(sy + r) * source.width_ + sx;
    };
    for (int dy = 0; dy < rows; ++dy) {
        uint32_t* target = pixels_.data() + static_cast<size_t>(dy) * width_;
        const int rowBegin = t.rowStart[dy];
        const int rowEnd = shrinkY ? t.rowStart[dy + 1] : rowBegin + 1;
        if (dy > 0 && !shrinkY && rowBegin == t.rowStart[dy - 1]) {
            // An enlarged row repeats the one above it.
            std::copy(target - width_, target - width_ + columns, target);
            continue;
        }
        // Up to two source rows are ORed on the fly; more go through the row accumulator.
        const uint32_t* first = sourceRow(rowBegin);
        const uint32_t* last = sourceRow(rowEnd - 1);
        // With three or more source rows, they are ORed into t.row (sw wide) and the columns are
        // read from that.
        if (rowEnd - rowBegin > 2) {
            uint32_t* accumulated = t.row.data();
            std::copy(first, first + sw, accumulated);
            for (int r = rowBegin + 1; r < rowEnd; ++r) {
                const uint32_t* more = sourceRow(r);
                for (int i = 0; i < sw; ++i) {
                    accumulated[i] |= more[i];
                }
            }
            first = last = accumulated;
        }
        const int* columnStart = t.columnStart.data();
        // When sw <= 2 × width, consecutive start indices differ by 1 or 2, so ORing the first and
        // last columns covers every source column. When they differ by 1, a equals b.
        if (shrinkX && sw <= 2 * width) {
            // At most two source columns per target column: OR the first and the last.
            for (int dx = 0; dx < columns; ++dx) {
                const int a = columnStart[dx], b = columnStart[dx + 1] - 1;
                target[dx] = first[a] | first[b] | last[a] | last[b];
            }
        } else if (shrinkX) {
            for (int dx = 0; dx < columns; ++dx) {
                uint32_t pixel = first[columnStart[dx]] | last[columnStart[dx]];
                for (int c = columnStart[dx] + 1; c < columnStart[dx + 1]; ++c) {
                    pixel |= first[c] | last[c];
                }
                target[dx] = pixel;
            }
        } else {
            for (int dx = 0; dx < columns; ++dx) {
                // When enlarging or not ORing, each target column takes its single start column.
                target[dx] = first[columnStart[dx]] | last[columnStart[dx]];
            }
        }
    }
}

} // namespace ondrel
