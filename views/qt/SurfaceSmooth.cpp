// The surface's anti-aliased operations: a QPainter with antialiasing working on the
// surface's own pixels, except straight lines, which are drawn by DrawAntialiasedLine.
//
// The views' coordinates put pixel centres on whole numbers (pixel (x, y) is centred on
// (x, y)), as the classic anti-aliasing interface does by default; Qt centres pixels on
// (x + 0.5, y + 0.5). The painter is therefore shifted by half a pixel each way.

#include "views/AntialiasedLine.h"
#include "views/LineBands.h"
#include "views/Surface.h"
#include "views/qt/SurfaceQt.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace ondrel {

class SurfacePainter {
public:
    // A painter on width × height pixels, taking the views' coordinates at `scale` device pixels
    // to a logical one: logical pixel (x, y), centred on (x, y), is the block centred on
    // (scale × (x + 0.5), scale × (y + 0.5)) in Qt's coordinates.
    SurfacePainter(uint32_t* pixels, int width, int height, int scale)
        : pixels_(pixels), width_(width), height_(height),
          image_(reinterpret_cast<uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32),
          painter_(&image_) {
        painter_.setRenderHint(QPainter::Antialiasing, true);
        painter_.setRenderHint(QPainter::TextAntialiasing, true);
        painter_.scale(scale, scale);
        painter_.translate(0.5, 0.5);
    }

    bool BoundTo(const uint32_t* pixels, int width, int height) const {
        return pixels == pixels_ && width == width_ && height == height_;
    }
    QPainter& painter() { return painter_; }

    // Selects `pen`; the Qt pen is built only when it differs from the one selected, since
    // building one allocates.
    void Select(const SmoothPen& pen) {
        if (!hasPen_ || pen.colour != pen_.colour || pen.width != pen_.width ||
            pen.caps != pen_.caps) {
            QPen qpen(QColor((pen.colour >> 16) & 0xFF, (pen.colour >> 8) & 0xFF, pen.colour & 0xFF,
                             (pen.colour >> 24) & 0xFF));
            qpen.setWidthF(pen.width);
            qpen.setCapStyle(pen.caps == LineCaps::Round ? Qt::RoundCap : Qt::FlatCap);
            qpen.setJoinStyle(Qt::RoundJoin);
            painter_.setPen(qpen);
            pen_ = pen;
            hasPen_ = true;
        }
    }
    // For operations that change the Qt pen themselves.
    void ForgetPen() { hasPen_ = false; }

private:
    SmoothPen pen_;
    bool hasPen_ = false;
    const uint32_t* pixels_;
    int width_;
    int height_;
    QImage image_;
    QPainter painter_;
};

namespace {

QColor QtColourOf(Argb c) {
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF);
}

} // namespace

void Surface::PainterSlot::Reset() {
    delete painter;
    painter = nullptr;
}

SurfacePainter& Surface::BoundPainter(PainterSlot& slot, uint32_t* pixels, int width, int height,
                                      int scale) {
    if (slot.painter == nullptr || !slot.painter->BoundTo(pixels, width, height)) {
        slot.Reset();
        EnsureGuiApplication();
        slot.painter = new SurfacePainter(pixels, width, height, scale);
    }
    return *slot.painter;
}

void Surface::SmoothFillEllipse(int x, int y, int width, int height, Argb colour) {
    if (width_ == 0 || height_ == 0) {
        return;
    }
    const QRectF ellipse(x, y, width, height);
    DrawSmooth(SmoothBox(x, y, static_cast<double>(x) + width, static_cast<double>(y) + height, 0),
               [&](SurfacePainter& sp) {
                   QPainter& p = sp.painter();
                   p.setPen(Qt::NoPen);
                   sp.ForgetPen();
                   p.setBrush(QtColourOf(colour));
                   p.drawEllipse(ellipse);
               });
}

void Surface::SmoothBeziers(const PointF* points, int count, const SmoothPen& pen) {
    if (width_ == 0 || height_ == 0 || count < 4) {
        return;
    }
    QPainterPath path(QPointF(points[0].x, points[0].y));
    for (int i = 1; i + 2 < count; i += 3) {
        path.cubicTo(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x,
                     points[i + 2].y);
    }
    // A Bézier chain lies within the box of its points.
    const QRectF bounds = path.controlPointRect();
    DrawSmooth(SmoothBox(bounds.left(), bounds.top(), bounds.right(), bounds.bottom(), pen.width),
               [&](SurfacePainter& sp) {
                   sp.Select(pen);
                   sp.painter().setBrush(Qt::NoBrush);
                   sp.painter().drawPath(path);
               });
}

// The meter's needles are drawn every frame: straight into the pixels, with no painter, and
// into the device layer only within bands along the line.
void Surface::SmoothLine(int x1, int y1, int x2, int y2, const SmoothPen& pen) {
    PixelBox bands[LineBandCount];
    const size_t count =
        DrawsDeviceDetail() ? LineBands(x1, y1, x2, y2, pen.width / 2.0 + 2, bands) : 0;
    const bool device = PrepareDeviceDetail(std::span<const PixelBox>(bands, count));
    DrawAntialiasedLine(pixels_.data(), width_, height_, x1, y1, x2, y2, pen);
    if (!device) {
        return;
    }
    // The same line at device resolution, where logical pixel x is the block centred on
    // scale × x + (scale - 1) / 2.
    const double s = scale_, centre = (s - 1) / 2;
    SmoothPen wide = pen;
    wide.width = pen.width * static_cast<float>(scale_);
    DrawAntialiasedLine(layer_.device(), width_ * scale_, height_ * scale_, x1 * s + centre,
                        y1 * s + centre, x2 * s + centre, y2 * s + centre, wide);
    StampDeviceDetail(std::span<const PixelBox>(bands, count));
}

void Surface::SmoothText(double x, double y, std::string_view text, const Font& font, Argb colour) {
    if (width_ == 0 || height_ == 0 || text.empty()) {
        return;
    }
    QFont qfont = QtFontOf(font);
    qfont.setStyleStrategy(QFont::PreferAntialias);
    const QFontMetricsF metrics(qfont);
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const double advance = metrics.horizontalAdvance(string);
    // Room for an italic's overhang on either side.
    DrawSmooth(
        SmoothBox(x - metrics.height(), y, x + advance + metrics.height(), y + metrics.height(), 0),
        [&](SurfacePainter& sp) {
            QPainter& p = sp.painter();
            p.setFont(qfont);
            p.setPen(QtColourOf(colour));
            sp.ForgetPen();
            p.drawText(QPointF(x, y + metrics.ascent()), string);
        });
}

} // namespace ondrel
