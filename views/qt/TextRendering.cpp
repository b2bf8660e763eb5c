// Text cells with Qt: the project's fixed face, crisp unless the font asks for anti-aliasing.

#include "views/TextRendering.h"

#include "views/SurfaceText.h"
#include "views/qt/SurfaceQt.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ondrel {

// Fonts need a GUI application object. The desktop program makes its own; the offline
// renderer and the tests get one on Qt's offscreen platform, made here on first use.
void EnsureGuiApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    static int argc = 3;
    static char name[] = "ondrel", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    static std::unique_ptr<QGuiApplication> application =
        std::make_unique<QGuiApplication>(argc, argv);
}

QFont QtFontOf(const Font& font) {
    QFont qfont(QStringLiteral("DejaVu Sans"));
    // A cell height holds the face's ascent and descent: 2384 of DejaVu Sans' 2048 units.
    const int characters =
        font.height < 0 ? -font.height : static_cast<int>(std::lround(font.height * 2048.0 / 2384));
    qfont.setPixelSize(std::clamp(characters, 1, 4096));
    qfont.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 100, 900)));
    qfont.setItalic(font.italic);
    qfont.setUnderline(font.underline);
    qfont.setStrikeOut(font.strikeOut);
    qfont.setStyleStrategy(font.antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
    // Hinted vertically, always: otherwise the desktop's font settings would choose, and Qt
    // turns hinting off on a scaled display, moving every glyph's rows. The text is then the
    // same on every desktop and at every display scale.
    qfont.setHintingPreference(QFont::PreferVerticalHinting);
    return qfont;
}

namespace {

QString QtTextOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TextExtent MeasureTextCell(std::string_view text, const Font& font) {
    EnsureGuiApplication();
    const QFontMetrics metrics(QtFontOf(font));
    return {std::max(metrics.horizontalAdvance(QtTextOf(text)), 0), std::max(metrics.height(), 0)};
}

void RenderTextCell(uint32_t* pixels, int width, int height, std::string_view text,
                    const Font& font, Colour foreground, Colour /*background*/, int scale) {
    EnsureGuiApplication();
    const QFont qfont = QtFontOf(font);
    QImage image(reinterpret_cast<uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32);
    QPainter painter(&image);
    // At a display scale the glyphs are drawn from their outlines at that size, not widened.
    painter.scale(scale, scale);
    painter.setFont(qfont);
    painter.setPen(QColor(RedOf(foreground), GreenOf(foreground), BlueOf(foreground)));
    painter.drawText(0, QFontMetrics(qfont).ascent(), QtTextOf(text));
}

} // namespace ondrel
