#pragma once

// A font as the views ask for it, by the classic font parameters. The stock GUI font is
// DejaVu Sans with 11-pixel characters; fonts asked for without a face name map to the same
// installed face, so pictures are identical on every machine of the project.

#include <string>

namespace ondrel {

struct Font {
    // As the classic font call takes it: above 0 the height of the character cell (internal
    // leading included), below 0 the height of the characters alone, in pixels.
    int height = -11;
    int weight = 400; // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    // The stock GUI font draws crisp, one colour per pixel, as classic desktop text does;
    // anti-aliased glyphs are asked for with the anti-aliased quality.
    bool antialiased = false;
    std::string face; // empty: the project's fixed face (Linux), the platform's choice (Windows)

    // The stock GUI font itself rather than a font made by MakeFont. The rest of the classic
    // call's parameters are kept for the platform that takes them (Windows); the Linux text
    // code draws every font in its one fixed face.
    bool stock = true;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int charSet = 0;
    int outPrecision = 0;
    int clipPrecision = 0;
    int quality = 0;
    int pitchAndFamily = 0;

    friend bool operator==(const Font&, const Font&) = default;
};

inline Font DefaultGuiFont() {
    return Font{};
}

// Font qualities of the classic font call that ask for anti-aliased glyphs (ANTIALIASED_QUALITY
// and CLEARTYPE_QUALITY on Windows).
inline constexpr int AntialiasedQuality = 4;
inline constexpr int ClearTypeQuality = 5;

// The classic font call's 14 parameters. On Linux, width, escapement, orientation, character
// set, precisions and pitch and family do not change the face drawn: every request maps to the
// fixed face, at the asked height, weight and style.
inline Font MakeFont(int height, int width, int escapement, int orientation, int weight,
                     bool italic, bool underline, bool strikeOut, int charSet, int outPrecision,
                     int clipPrecision, int quality, int pitchAndFamily, const char* faceName) {
    Font font;
    font.stock = false;
    font.height = height == 0 ? DefaultGuiFont().height : height;
    font.weight = weight == 0 ? 400 : weight;
    font.italic = italic;
    font.underline = underline;
    font.strikeOut = strikeOut;
    font.antialiased = quality == AntialiasedQuality || quality == ClearTypeQuality;
    font.face = faceName != nullptr ? faceName : "";
    font.width = width;
    font.escapement = escapement;
    font.orientation = orientation;
    font.charSet = charSet;
    font.outPrecision = outPrecision;
    font.clipPrecision = clipPrecision;
    font.quality = quality;
    font.pitchAndFamily = pitchAndFamily;
    return font;
}

} // namespace ondrel
