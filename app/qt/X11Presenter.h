#pragma once

// Shows an opaque window's frames on X11 straight from shared memory, without Qt's backing
// store: each frame is written into one of two images the X server shares with the program and
// put on the window with one request, no painter and no round trip.
//
// Qt's backing store shares one image with the server, so before it draws the next frame it
// must wait for the server to have read the last one (a round trip per frame). Here the frame
// goes into the image the server is not reading. Each put is followed by a small request with
// a reply, sent without waiting for it: the server answers requests in order, so once that
// reply is in (looked for without blocking, a frame later) the put is finished and its image
// free. Were both images still unanswered, waiting for the older reply settles it.
//
// Better still, the picture can be drawn in memory the server shares (the presenter is the
// PixelMemory of the frame pipeline's BackBuffer): then PutPicture shows it from there with no
// copy at all, and the border around it is filled by the server. That memory has one picture,
// so before the next frame is drawn into it AwaitWritable makes sure the server has read it
// (a frame later it normally has: the reply is then only picked up).
//
// The presenter talks to the X server on a connection of its own, so the replies it waits for
// wake no thread of Qt's: a frame costs the GUI thread's writes and nothing else.
//
// Elsewhere (Wayland, a server without the shared-memory extension or one on another machine,
// a window whose pixels are not 32-bit xRGB) Frame() answers nullptr, PutPicture false,
// Allocate nullptr, and the caller paints through Qt.

#include "app/qt/FramePresenter.h"
#include "views/PixelStore.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace ondrel {

class X11Presenter : public FramePresenter, public PixelMemory {
public:
    X11Presenter();
    // Every block handed out must have been released before.
    ~X11Presenter() override;
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // The pixels of a free image for a frame of the whole window `window` (a native window id),
    // `width` × `height` pixels, `stride` pixels per row; nullptr when this window cannot be
    // shown this way. Write every pixel (0xFFRRGGBB), then call Put.
    uint32_t* Frame(uintptr_t window, int width, int height, size_t& stride);
    // Puts the image Frame returned on its window.
    void Put();
    // FramePresenter. Usable: false where frames can never go this way (no X11 or no shared
    // memory with the server). Present: an opaque window's picture is shown from the memory it
    // was drawn in when that is one of this presenter's blocks (PutPicture); otherwise, and in a
    // translucent window, the window's pixels are written into a free image and put (Frame).
    bool Usable() const override { return hasShm_ && !broken_; }
    PixelMemory* FrameMemory() override { return Usable() ? this : nullptr; }
    Presented Present(QWidget& window, const WindowFrame& frame) override;

    // Shared memory for pictures: blocks the server can show with PutPicture.
    uint32_t* Allocate(size_t count) override;
    void Release(uint32_t* block) override;
    void AwaitWritable(uint32_t* block) override;

    // Shows `width` × `height` pixels from the top-left corner of `picture`, an image
    // `imageWidth` × `imageHeight` pixels in one of this presenter's blocks, at (border, border)
    // of the window `window` (of `windowWidth` × `windowHeight` pixels), and fills the `border`
    // pixels around them with `borderColour` (0xRRGGBB). False, with nothing shown, when the
    // picture is not in a block or the window cannot take it.
    bool PutPicture(uintptr_t window, const uint32_t* picture, int imageWidth, int imageHeight,
                    int width, int height, int windowWidth, int windowHeight, int border,
                    uint32_t borderColour);

private:
    struct Image {
        uint32_t segment = 0; // the server's name for it, 0 for none
        uint32_t* pixels = nullptr;
        bool busy = false;      // put, and the reply behind the put not yet seen
        unsigned int reply = 0; // the request sent after the put
    };

    // Whether `window` takes 32-bit xRGB pixels in the server's byte order, asked once per window.
    bool Suits(uintptr_t window);
    bool Allocate(Image& image, size_t bytes);
    Image* BlockOf(const uint32_t* pixels);
    // Follows a put with the request whose reply tells when the server has finished it.
    void MarkBusy(Image& image);
    void Release(Image& image);
    // Whether the server has finished the image's last put; with `wait`, waits until it has.
    bool Finished(Image& image, bool wait);

    xcb_connection_t* connection_ = nullptr;
    bool hasShm_ = false;
    bool broken_ = false; // the server could not take our images: never tried again
    uintptr_t window_ = 0;
    bool windowSuits_ = false;
    uint32_t gc_ = 0;
    uint8_t depth_ = 0;
    Image images_[2];
    std::vector<Image> blocks_; // the PixelMemory's blocks
    uint32_t foreground_ = 0;   // the graphics context's fill colour, 0xRRGGBB
    int next_ = 0;              // the image Frame hands out next
    int pending_ = -1;          // the image Frame handed out, until Put
    int width_ = 0, height_ = 0;
};

} // namespace ondrel
