#pragma once

// The pixels of the Linux window as a whole: the view's picture inside the border the program
// draws around a frameless window. Every way of putting a frame on the screen (the X server's
// shared memory, Qt's backing store) writes them with WriteWindowPixels, so they all show the
// same thing.
//
// A translucent window (a compositor runs) shows black as glass: a dark tint the desktop shows
// through, in pre-multiplied ARGB. Every other colour is opaque, as it is in an opaque window.

#include "views/Surface.h"

#include <cstddef>
#include <cstdint>

namespace ondrel {

// Black in a translucent window: 60 % black over whatever lies behind.
inline constexpr uint32_t GlassPixel = 0x99000000u;

// A row of the picture as a translucent window shows it: black as glass, every other colour
// opaque.
void GlassRow(const uint32_t* from, int width, uint32_t* to);

// What the window shows: `picture`'s top-left pictureWidth × pictureHeight pixels at (border,
// border) of a window of width × height pixels, framed by `border` pixels of `borderColour`
// (0xRRGGBB). All of these are logical pixels; on a screen of `scale` device pixels to a
// logical one (a whole number, 1 or more) each logical pixel is a scale × scale block, except
// where the picture's device layer holds its text and anti-aliased drawing at that scale: there
// the layer's device pixels are shown.
struct WindowFrame {
    const Surface* picture = nullptr;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int width = 0;
    int height = 0;
    int border = 0;
    uint32_t borderColour = 0;
    bool glass = false; // a translucent window: black as glass
    int scale = 1;

    // Whether the picture covers the whole window inside the border (a resize waits for a
    // frame of the new size, and until then it does not).
    bool PictureFillsWindow() const {
        return picture != nullptr && pictureWidth == width - 2 * border &&
               pictureHeight == height - 2 * border;
    }
};

// Writes every device pixel of a frame the picture fills (PictureFillsWindow) to `to`,
// width × scale by height × scale pixels, `stride` pixels a row, each opaque (0xFF in the top
// byte) but glass.
void WriteWindowPixels(const WindowFrame& frame, uint32_t* to, size_t stride);

} // namespace ondrel
