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
// Elsewhere (Wayland, a server without the shared-memory extension or one on another machine,
// a window whose pixels are not 32-bit xRGB) Frame() answers nullptr and the caller paints
// through Qt.

#include <cstddef>
#include <cstdint>

struct xcb_connection_t;

namespace ondrel {

class X11Presenter {
public:
    X11Presenter();
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // The pixels of a free image for a frame of the whole window `window` (a native window id),
    // `width` × `height` pixels, `stride` pixels per row; nullptr when this window cannot be
    // shown this way. Write every pixel (0xFFRRGGBB), then call Put.
    uint32_t* Frame(uintptr_t window, int width, int height, size_t& stride);
    // Puts the image Frame returned on its window.
    void Put();
    // False where frames can never go this way (no X11 or no shared memory with the server).
    bool Usable() const { return hasShm_ && !broken_; }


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
    int next_ = 0;     // the image Frame hands out next
    int pending_ = -1; // the image Frame handed out, until Put
    int width_ = 0, height_ = 0;
};

} // namespace ondrel
