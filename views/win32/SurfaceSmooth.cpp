// The surface's anti-aliased operations with the GDI+ flat interface, drawing straight into the
// surface's own pixels: 0xFFRRGGBB words are a 32-bit pre-multiplied ARGB bitmap whose every
// pixel is opaque (a plain RGB format would clear the alpha byte of what it touches).
//
// GDI+ centres pixels on whole coordinates, as the views' coordinates do.

#include "settings/win32/Utf16.h"
#include "views/LineBands.h"
#include "views/Surface.h"
#include "views/win32/PlatformFont.h"

#include <windows.h>

#include <gdiplus.h>

#include <algorithm>
#include <string>

namespace ondrel {

namespace gp = Gdiplus::DllExports;
using Gdiplus::GpBitmap;
using Gdiplus::GpBrush;
using Gdiplus::GpFont;
using Gdiplus::GpGraphics;
using Gdiplus::GpPen;
using Gdiplus::GpSolidFill;

namespace {

// The views may draw before any program code has started GDI+ (the offline renderer, the
// tests); this reference keeps it running until the process ends, so surfaces that outlive
// the program's own start-up and shutdown pair stay usable.
void EnsureGdiplus() {
    static const bool started = [] {
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    (void)started;
}

} // namespace

class SurfacePainter {
public:
    // A painter on width × height pixels, taking the views' coordinates at `scale` device pixels
    // to a logical one: logical pixel x is the block centred on scale × x + (scale - 1) / 2.
    SurfacePainter(uint32_t* pixels, int width, int height, int scale)
        : pixels_(pixels), width_(width), height_(height) {
        gp::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppPARGB,
                                      reinterpret_cast<BYTE*>(pixels), &bitmap_);
        if (bitmap_ != nullptr) {
            gp::GdipGetImageGraphicsContext(bitmap_, &graphics_);
        }
        if (graphics_ != nullptr) {
            gp::GdipSetSmoothingMode(graphics_, Gdiplus::SmoothingModeAntiAlias);
            gp::GdipSetTextRenderingHint(graphics_, Gdiplus::TextRenderingHintAntiAlias);
            if (scale > 1) {
                const float s = static_cast<float>(scale), centre = (s - 1) / 2;
                gp::GdipScaleWorldTransform(graphics_, s, s, Gdiplus::MatrixOrderAppend);
                gp::GdipTranslateWorldTransform(graphics_, centre, centre,
                                                Gdiplus::MatrixOrderAppend);
            }
        }
        gp::GdipCreateSolidFill(0xFFFFFFFF, &brush_);
    }
    ~SurfacePainter() {
        if (pen_ != nullptr) {
            gp::GdipDeletePen(pen_);
        }
        if (brush_ != nullptr) {
            gp::GdipDeleteBrush(brush_);
        }
        if (graphics_ != nullptr) {
            gp::GdipDeleteGraphics(graphics_);
        }
        if (bitmap_ != nullptr) {
            gp::GdipDisposeImage(bitmap_);
        }
    }
    SurfacePainter(const SurfacePainter&) = delete;
    SurfacePainter& operator=(const SurfacePainter&) = delete;

    bool BoundTo(const uint32_t* pixels, int width, int height) const {
        return pixels == pixels_ && width == width_ && height == height_;
    }
    GpGraphics* graphics() const { return graphics_; }

    // The pen for `pen`, made anew only when it differs from the last one.
    GpPen* Pen(const SmoothPen& pen) {
        if (pen_ == nullptr || pen.width != penOf_.width || pen.caps != penOf_.caps) {
            if (pen_ != nullptr) {
                gp::GdipDeletePen(pen_);
                pen_ = nullptr;
            }
            gp::GdipCreatePen1(pen.colour, pen.width, Gdiplus::UnitWorld, &pen_);
            if (pen_ != nullptr && pen.caps == LineCaps::Round) {
                gp::GdipSetPenLineCap197819(pen_, Gdiplus::LineCapRound, Gdiplus::LineCapRound,
                                            Gdiplus::DashCapTriangle);
            }
        } else if (pen.colour != penOf_.colour) {
            gp::GdipSetPenColor(pen_, pen.colour);
        }
        penOf_ = pen;
        return pen_;
    }
    GpBrush* Brush(Argb colour) {
        if (brush_ != nullptr) {
            gp::GdipSetSolidFillColor(brush_, colour);
        }
        return brush_;
    }

private:
    const uint32_t* pixels_;
    int width_;
    int height_;
    GpBitmap* bitmap_ = nullptr;
    GpGraphics* graphics_ = nullptr;
    GpPen* pen_ = nullptr;
    SmoothPen penOf_;
    GpSolidFill* brush_ = nullptr;
};

void Surface::PainterSlot::Reset() {
    delete painter;
    painter = nullptr;
}

SurfacePainter& Surface::BoundPainter(PainterSlot& slot, uint32_t* pixels, int width, int height,
                                      int scale) {
    if (slot.painter == nullptr || !slot.painter->BoundTo(pixels, width, height)) {
        slot.Reset();
        EnsureGdiplus();
        slot.painter = new SurfacePainter(pixels, width, height, scale);
    }
    return *slot.painter;
}

void Surface::SmoothFillEllipse(int x, int y, int width, int height, Argb colour) {
    if (width_ == 0 || height_ == 0) {
        return;
    }
    DrawSmooth(SmoothBox(x, y, static_cast<double>(x) + width, static_cast<double>(y) + height, 0),
               [&](SurfacePainter& sp) {
                   if (sp.graphics() != nullptr) {
                       gp::GdipFillEllipseI(sp.graphics(), sp.Brush(colour), x, y, width, height);
                   }
               });
}

void Surface::SmoothBeziers(const PointF* points, int count, const SmoothPen& pen) {
    if (width_ == 0 || height_ == 0 || count < 4) {
        return;
    }
    // A Bézier chain lies within the box of its points.
    const int used = count - (count - 1) % 3;
    double left = points[0].x, top = points[0].y, right = left, bottom = top;
    for (int i = 1; i < used; ++i) {
        left = std::min<double>(left, points[i].x);
        right = std::max<double>(right, points[i].x);
        top = std::min<double>(top, points[i].y);
        bottom = std::max<double>(bottom, points[i].y);
    }
    DrawSmooth(SmoothBox(left, top, right, bottom, pen.width), [&](SurfacePainter& sp) {
        if (sp.graphics() == nullptr) {
            return;
        }
        // GDI+ takes its own point type; the chain is short (a dial's scale), so a small fixed
        // buffer serves, in pieces when longer.
        Gdiplus::PointF chain[64];
        int start = 0;
        while (start + 3 < used) {
            int n = 1;
            chain[0] = Gdiplus::PointF(points[start].x, points[start].y);
            while (n + 3 <= 64 && start + n + 2 < used) {
                for (int k = 0; k < 3; ++k) {
                    chain[n + k] =
                        Gdiplus::PointF(points[start + n + k].x, points[start + n + k].y);
                }
                n += 3;
            }
            gp::GdipDrawBeziers(sp.graphics(), sp.Pen(pen), chain, n);
            start += n - 1;
        }
    });
}

void Surface::SmoothLine(int x1, int y1, int x2, int y2, const SmoothPen& pen) {
    if (width_ == 0 || height_ == 0) {
        return;
    }
    // Into the device layer only within bands along the line: the needles are drawn every
    // frame.
    PixelBox bands[LineBandCount];
    const size_t count =
        DrawsDeviceDetail() ? LineBands(x1, y1, x2, y2, pen.width / 2.0 + 2, bands) : 0;
    DrawSmooth(std::span<const PixelBox>(bands, count), [&](SurfacePainter& sp) {
        if (sp.graphics() != nullptr) {
            gp::GdipDrawLineI(sp.graphics(), sp.Pen(pen), x1, y1, x2, y2);
        }
    });
}

void Surface::SmoothText(double x, double y, std::string_view text, const Font& font, Argb colour) {
    if (width_ == 0 || height_ == 0 || text.empty()) {
        return;
    }
    // The GDI+ font is made from a device context with the platform font selected.
    const HDC dc = CreateCompatibleDC(nullptr);
    const PlatformFont platformFont(font);
    const HGDIOBJ old = SelectObject(dc, platformFont.handle());
    GpFont* gpFont = nullptr;
    gp::GdipCreateFontFromDC(dc, &gpFont);
    if (gpFont != nullptr) {
        const std::wstring wide = WideOf(text);
        const Gdiplus::RectF layout(static_cast<float>(x), static_cast<float>(y), 0, 0);
        // Room for an italic's overhang on either side.
        const TextExtent extent = textCells_.Measure(text, font);
        DrawSmooth(
            SmoothBox(x - extent.height, y, x + extent.width + extent.height, y + extent.height, 0),
            [&](SurfacePainter& sp) {
                if (sp.graphics() != nullptr) {
                    gp::GdipDrawString(sp.graphics(), wide.c_str(), static_cast<INT>(wide.size()),
                                       gpFont, &layout, nullptr, sp.Brush(colour));
                }
            });
        gp::GdipDeleteFont(gpFont);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
}

} // namespace ondrel
