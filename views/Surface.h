#pragma once

// The drawing surface every view draws into: a software raster with the classic GDI rules.
//
// - Pixels are addressed from the top-left corner, y downward. A new surface is all black.
// - FillRect fills left <= x < right, top <= y < bottom.
// - LineTo draws from the current position to (x, y) and makes (x, y) the current position.
//   A pen of width 1 draws a one-pixel line without its last pixel, so that lines joined end
//   to end set each pixel once. Wider pens are centred on the line (columns or rows
//   c - width/2 to c - width/2 + width - 1) and draw it whole, last pixel included, with
//   round ends: a disc of the pen's width around each end point.
// - Ellipse outlines the box with the pen centred on its border and fills the inside with the
//   brush.
// - WriteText writes text whose cell is filled with the background colour (opaque), the cell's
//   top-left corner at (x, y).
// - BitBlt copies a block, correct when source and target are one surface and overlap; parts
//   of the source outside it contribute nothing.
// - StretchBlt scales a block; in WhiteOnBlack mode the rows and columns that are dropped when
//   shrinking are ORed into the kept ones.
// - Everything is clipped at the surface's edges; nothing is ever written out of bounds.
//
// A surface has a display scale (1 unless set): the device pixels per logical pixel of the
// screen its picture is shown on. Every operation draws the same logical pixels at every scale;
// above 1, text and anti-aliased drawing are also drawn at device resolution into the surface's
// DeviceLayer, so that the window shows them sharp.
//
// Pixels are held as 0xFFRRGGBB words so that text can be drawn straight onto them; the
// interface speaks only Colour (red in the low byte).

#include "views/Colour.h"
#include "views/DeviceLayer.h"
#include "views/Font.h"
#include "views/PixelStore.h"
#include "views/SurfaceText.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ondrel {

struct Pen {
    int width = 1;
    Colour colour = White;
};

// An opaque or translucent colour for the anti-aliased operations: 0xAARRGGBB.
using Argb = uint32_t;
constexpr Argb MakeArgb(unsigned a, unsigned r, unsigned g, unsigned b) {
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

// How an anti-aliased line ends: flat at its end points (a new pen's default), or with a
// half disc of the pen's width around each.
enum class LineCaps { Flat, Round };

// A pen for the anti-aliased operations: any width.
struct SmoothPen {
    Argb colour = MakeArgb(255, 255, 255, 255);
    float width = 1.0f;
    LineCaps caps = LineCaps::Flat;
};

struct PointF {
    float x = 0;
    float y = 0;
};

class SurfacePainter;

enum class StretchMode { Plain, WhiteOnBlack };

class Surface {
public:
    Surface() = default;
    Surface(int width, int height) { Resize(width, height); }

    // Replaces the picture with an all-black one of the given size (negative sizes count as 0)
    // and resets the drawing state.
    void Resize(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    // The display scale, 1 to 8 (clamped); a change forgets the device layer's drawing.
    void SetScale(int scale);
    int scale() const { return scale_; }
    // Text and anti-aliased drawing at device resolution (nothing at a scale of 1).
    const DeviceLayer& deviceLayer() const { return layer_; }
    DeviceLayer& deviceLayer() { return layer_; }
    // For code that writes pixels() itself: what it overwrites in `box` is no longer what the
    // device layer was drawn for.
    void ForgetDeviceDetail(PixelBox box) { layer_.Forget(box); }

    // Keeps the pixels in blocks of `memory` from now on (nullptr: in the surface's own
    // memory), moving them there unchanged. `memory` must outlive its use: see PixelStore.
    void UsePixelMemory(PixelMemory* memory) { pixels_.UseMemory(memory); }
    // Returns once the pixels may be drawn on: a picture shown from a PixelMemory's block may
    // still be being read.
    void AwaitWritable() const { pixels_.AwaitWritable(); }

    Colour GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Colour colour);

    void FillRect(int left, int top, int right, int bottom, Colour colour);

    void SelectPen(Pen pen) { pen_ = pen; }
    void SelectBrush(Colour colour) { brush_ = colour; }
    void MoveTo(int x, int y) {
        curX_ = x;
        curY_ = y;
    }
    void LineTo(int x, int y);
    void Ellipse(int left, int top, int right, int bottom);

    void SelectFont(const Font& font) { font_ = font; }
    void SetTextColour(Colour colour) { textColour_ = colour; }
    void SetBackgroundColour(Colour colour) { backgroundColour_ = colour; }
    // Writes `text` (UTF-8) with the current font and colours.
    void WriteText(int x, int y, std::string_view text);
    // The text cells this surface has rendered, kept across frames and resizes (bounded).
    TextCellCache& textCells() { return textCells_; }

    // Anti-aliased drawing, blended onto the picture. Coordinates put pixel centres on whole
    // numbers: pixel (x, y) is centred on (x, y).
    //   SmoothFillEllipse: fills the ellipse inscribed in the box (x, y, width, height).
    //   SmoothBeziers: a chain of cubic Bézier segments, point 0 the start, then control,
    //     control, end for each segment; `count` is 3k + 1 (extra points are ignored).
    //   SmoothLine: a straight line with the pen's caps.
    //   SmoothText: `text` whose layout box starts at (x, y), in `font` drawn anti-aliased,
    //     with no background.
    // The painter behind them is kept between calls, so steady frames allocate nothing.
    void SmoothFillEllipse(int x, int y, int width, int height, Argb colour);
    void SmoothBeziers(const PointF* points, int count, const SmoothPen& pen);
    void SmoothLine(int x1, int y1, int x2, int y2, const SmoothPen& pen);
    void SmoothText(double x, double y, std::string_view text, const Font& font, Argb colour);

    void SetStretchMode(StretchMode mode) { stretchMode_ = mode; }
    StretchMode stretchMode() const { return stretchMode_; }

    // Copies width × height pixels from (sx, sy) of `source` to (x, y) of this surface.
    void BitBlt(int x, int y, int width, int height, const Surface& source, int sx, int sy);
    // Copies `background` over (0,0)-(width, height) of this surface; with `onlyChanged`, only
    // over the boxes `changed`, where this surface is known to hold the background elsewhere.
    void RestoreBackground(const Surface& background, int width, int height,
                           std::span<const PixelBox> changed, bool onlyChanged);

    // Scales the block sw × sh at (sx, sy) of `source` (which must lie inside it; otherwise
    // nothing is drawn) onto (0, 0)-(width, height) of this surface, by this surface's stretch
    // mode. `source` must be another surface.
    void StretchBlt(int width, int height, const Surface& source, int sx, int sy, int sw, int sh);
    void StretchBlt(int width, int height, const Surface& source) {
        StretchBlt(width, height, source, 0, 0, source.width(), source.height());
    }

    // Where StretchBlt takes its pixels: for each target index d (0 to target), the first
    // source index of d. Shrinking, target index d takes the source indices from start[d] to
    // start[d + 1] - 1 (s with floor(s × target / source) = d); otherwise the one source index
    // start[d] = floor(d × source / target).
    static void StretchStarts(std::vector<int>& start, int target, int source);

    // Raw access for the text and anti-aliasing code and for showing the picture: rows of
    // width() words 0xFFRRGGBB, top row first.
    uint32_t* pixels() { return pixels_.data(); }
    const uint32_t* pixels() const { return pixels_.data(); }

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    void Plot(int x, int y, uint32_t pixel) {
        if (Inside(x, y)) {
            pixels_[static_cast<size_t>(y) * width_ + x] = pixel;
            layer_.Forget(x, y);
        }
    }
    void ThinLine(int x0, int y0, int x1, int y1, uint32_t pixel);
    void WideLine(int x0, int y0, int x1, int y1, uint32_t pixel);
    void Disc(double cx, double cy, double radius, uint32_t pixel);

    // The painter of the logical pixels, and the device layer's for drawing at the display
    // scale: each made by BoundPainter, defined with the platform's painter.
    SurfacePainter& Painter() { return BoundPainter(painter_, pixels_.data(), width_, height_, 1); }
    SurfacePainter& DevicePainter() {
        return BoundPainter(devicePainter_, layer_.device(), width_ * scale_, height_ * scale_,
                            scale_);
    }
    struct PainterSlot;
    // The painter in `slot`, made anew unless it is bound to exactly these pixels.
    static SurfacePainter& BoundPainter(PainterSlot& slot, uint32_t* pixels, int width, int height,
                                        int scale);
    // Draws `draw(painter)` with the surface's painter and, at a display scale above 1, again
    // with the device layer's, `boxes` holding every pixel the drawing can touch.
    template <class Draw> void DrawSmooth(std::span<const PixelBox> boxes, const Draw& draw);
    template <class Draw> void DrawSmooth(PixelBox box, const Draw& draw) {
        DrawSmooth(std::span<const PixelBox>(&box, 1), draw);
    }
    // Before drawing into the device layer: its blocks under `boxes` take what lies there
    // (false, and nothing to draw into it, when there is no layer to draw into). After drawing:
    // the blocks are stamped with what they were drawn for.
    bool PrepareDeviceDetail(std::span<const PixelBox> boxes);
    void StampDeviceDetail(std::span<const PixelBox> boxes);
    // The box that holds anti-aliased drawing within (left, top)-(right, bottom) by a pen of
    // `penWidth`, with a pixel of the anti-aliased fringe and one of rounding each way.
    static PixelBox SmoothBox(double left, double top, double right, double bottom,
                              double penWidth);
    // Whether anti-aliased drawing and text also go into the device layer.
    bool DrawsDeviceDetail() const { return scale_ > 1 && width_ > 0 && height_ > 0; }

    int width_ = 0;
    int height_ = 0;
    PixelStore pixels_;

    // The anti-aliasing painter, bound to pixels_ as they were when it was made; a copy of
    // the surface starts without one, and one bound to other pixels is made anew.
    struct PainterSlot {
        SurfacePainter* painter = nullptr;
        PainterSlot() = default;
        PainterSlot(const PainterSlot&) {}
        PainterSlot& operator=(const PainterSlot&) {
            Reset();
            return *this;
        }
        ~PainterSlot() { Reset(); }
        void Reset();
    } painter_, devicePainter_;

    int scale_ = 1;
    DeviceLayer layer_;

    Pen pen_;
    Colour brush_ = White;
    int curX_ = 0;
    int curY_ = 0;
    Font font_ = DefaultGuiFont();
    TextCellCache textCells_;
    Colour textColour_ = Black;
    Colour backgroundColour_ = White;
    StretchMode stretchMode_ = StretchMode::Plain;

    // Source index per target column and row of the last StretchBlt, and the row accumulator:
    // rebuilt only when the sizes change, so steady frames allocate nothing.
    struct StretchTables {
        int sourceWidth = -1, sourceHeight = -1, width = -1, height = -1;
        std::vector<int> columnStart; // width + 1 entries
        std::vector<int> rowStart;    // height + 1 entries
        std::vector<uint32_t> row;
    } stretch_;
};

template <class Draw> void Surface::DrawSmooth(std::span<const PixelBox> boxes, const Draw& draw) {
    const bool device = PrepareDeviceDetail(boxes);
    draw(Painter());
    if (device) {
        draw(DevicePainter());
        StampDeviceDetail(boxes);
    }
}

// Pixel word <-> Colour.
constexpr uint32_t PixelOf(Colour c) {
    return 0xFF000000u | (RedOf(c) << 16) | (GreenOf(c) << 8) | BlueOf(c);
}
constexpr Colour ColourOf(uint32_t pixel) {
    return Rgb((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

} // namespace ondrel
