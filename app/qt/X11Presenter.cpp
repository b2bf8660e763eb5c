/*
 * Puts window frames on an X11 server through MIT-SHM shared memory, over a connection of its own.
 * Present first tries to send the logic's picture straight from its shared block (PutPicture).
 * Otherwise it writes the frame into one of two shared images (Frame, then Put). Blocks from
 * Allocate(count) are shared segments the picture can be drawn into. Each put is followed by a
 * GetInputFocus request, and the reply to it marks when the server is done reading; Finished polls
 * or waits for that reply before the memory is written again. Suits caches, per window, whether
 * the depth, visual and pixel layout match 32-bit words.
 */
#include "app/qt/X11Presenter.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h> // polling for a reply without waiting

#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstdint>
#include <cstdlib>

namespace ondrel {
namespace {

// Whether `visual` on the server has 8-bit red, green and blue at 0x00RRGGBB.
bool IsXrgbVisual(const xcb_setup_t* setup, xcb_visualid_t visual) {
    // Searches every screen's depths for the visual id; an id found nowhere does not suit.
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                const xcb_visualtype_t* v = visuals.data;
                if (v->visual_id == visual) {
                    return (v->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                            v->_class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
                           v->red_mask == 0xFF0000u && v->green_mask == 0xFF00u &&
                           v->blue_mask == 0xFFu;
                }
            }
        }
    }
    return false;
}

// Whether images of `depth` are 32 bits a pixel, rows padded to 32 bits, little-endian.
bool HasWordPixels(const xcb_setup_t* setup, uint8_t depth) {
    // Both the server's image byte order and this machine must be little-endian, so the words
    // written here are the bytes the server reads.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        std::endian::native != std::endian::little) {
        return false;
    }
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats)) {
        // The first pixmap format of that depth decides.
        if (formats.data->depth == depth) {
            return formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
        }
    }
    return false;
}

} // namespace

X11Presenter::X11Presenter() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    // Without X11, hasShm_ stays false: Frame and Allocate return nullptr, and Present ends up
    // Unable.
    if (x11 == nullptr) {
        return;
    }
    // A connection of the presenter's own, to the display Qt uses: the replies that tell when
    // an image is free arrive on a socket no other thread watches, and are picked up here a
    // frame later. On Qt's connection each reply woke Qt's X event thread, once per frame.
    connection_ = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(connection_) != 0) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection_, &xcb_shm_id);
    // The connection stays open but unused for drawing, since hasShm_ stays false.
    if (shm == nullptr || !shm->present) {
        return;
    }
    hasShm_ = true;
}

X11Presenter::~X11Presenter() {
    for (Image& image : images_) {
        Release(image);
    }
    for (Image& block : blocks_) {
        Release(block);
    }
    if (gc_ != 0) {
        xcb_free_gc(connection_, gc_);
    }
    if (connection_ != nullptr) {
        xcb_disconnect(connection_); // sends what is left
    }
}

// The answer is cached per window id. A new id frees the old graphics context and costs two round
// trips for geometry and attributes.
bool X11Presenter::Suits(uintptr_t window) {
    if (window == window_) {
        return windowSuits_;
    }
    window_ = window;
    windowSuits_ = false;
    if (gc_ != 0) {
        xcb_free_gc(connection_, gc_);
        gc_ = 0;
    }
    const auto id = static_cast<xcb_window_t>(window);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, id), nullptr);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, id), nullptr);
    if (geometry != nullptr && attributes != nullptr) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        depth_ = geometry->depth;
        windowSuits_ = (depth_ == 24 || depth_ == 32) && HasWordPixels(setup, depth_) &&
                       IsXrgbVisual(setup, attributes->visual);
    }
    std::free(geometry);
    std::free(attributes);
    if (windowSuits_) {
        gc_ = xcb_generate_id(connection_);
        const uint32_t noExposures = 0;
        // Created with graphics exposures off, so drawing with it asks for no exposure events on
        // this connection.
        xcb_create_gc(connection_, gc_, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        // PutPicture compares the border colour with this, so it sends xcb_change_gc only when the
        // colour differs.
        foreground_ = 0; // a new context's
    }
    return windowSuits_;
}

bool X11Presenter::Allocate(Image& image, size_t bytes) {
    Release(image);
    // The segment is private and readable and writable only by this user.
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        return false;
    }
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(connection_);
    // The checked attach waits for the server's answer, one round trip per segment.
    xcb_generic_error_t* error = xcb_request_check(
        connection_, xcb_shm_attach_checked(connection_, segment, static_cast<uint32_t>(id), 0));
    // Marked for removal now: it goes when both sides have let go of it, even after a crash.
    shmctl(id, IPC_RMID, nullptr);
    if (error != nullptr) {
        std::free(error); // a server on another machine cannot reach our memory
        shmdt(address);
        return false;
    }
    image.segment = segment;
    image.pixels = static_cast<uint32_t*>(address);
    image.busy = false;
    return true;
}

void X11Presenter::Release(Image& image) {
    if (image.pixels == nullptr) {
        return;
    }
    // A reply still pending must be discarded, or it would stay queued on the connection.
    if (image.busy) {
        xcb_discard_reply(connection_, image.reply);
    }
    xcb_shm_detach(connection_, image.segment);
    // Flushes so the detach reaches the server now, not with some later request.
    xcb_flush(connection_);
    shmdt(image.pixels);
    image = Image{};
}

// Returns whether the server has answered the request sent after the last put; a reply and an
// error both count as done. `wait` blocks, and otherwise the reply is only polled for.
bool X11Presenter::Finished(Image& image, bool wait) {
    if (!image.busy) {
        return true;
    }
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (wait) {
        reply = xcb_wait_for_reply(connection_, image.reply, &error);
    } else if (xcb_poll_for_reply(connection_, image.reply, &reply, &error) == 0) {
        return false; // not answered yet
    }
    std::free(reply);
    std::free(error);
    image.busy = false;
    return true;
}

// On any rejection pending_ stays -1, so a following Put sends nothing.
uint32_t* X11Presenter::Frame(uintptr_t window, int width, int height, size_t& stride) {
    pending_ = -1;
    // The limit keeps both sizes within the 16-bit fields of the put request.
    if (!hasShm_ || broken_ || width <= 0 || height <= 0 || width > 32767 || height > 32767 ||
        !Suits(window)) {
        return nullptr;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // A new size reallocates both images. One failure sets broken_ and frees both, so every later
    // frame goes to Qt.
    if (width != width_ || height != height_) {
        for (Image& image : images_) {
            if (!Allocate(image, bytes)) {
                broken_ = true;
                for (Image& other : images_) {
                    Release(other);
                }
                return nullptr;
            }
        }
        width_ = width;
        height_ = height;
    }
    // Picks an image that is free without waiting. With next_ 0 still busy and image 1 answered,
    // image 1 is used.
    if (!Finished(images_[next_], false) && Finished(images_[1 - next_], false)) {
        next_ = 1 - next_;
    }
    // Blocks only when both images are still being read.
    Finished(images_[next_], true);
    pending_ = next_;
    next_ = 1 - next_;
    // The stride is in pixels and equals the width, since HasWordPixels ensured packed 32-bit
    // rows.
    stride = static_cast<size_t>(width);
    return images_[pending_].pixels;
}

void X11Presenter::MarkBusy(Image& image) {
    // The server handles requests in order, so the reply to this cheap request arrives only after
    // the put before it has been read.
    image.reply = xcb_get_input_focus(connection_).sequence;
    image.busy = true;
    xcb_flush(connection_);
    // Nothing sends this connection events; an error for a request of ours (a window gone
    // meanwhile) comes as one, and is let go.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
        std::free(event);
    }
}

void X11Presenter::Put() {
    if (pending_ < 0) {
        return;
    }
    Image& image = images_[pending_];
    pending_ = -1;
    // The casts hold, since Frame limited both sizes to 32767.
    const auto w = static_cast<uint16_t>(width_), h = static_cast<uint16_t>(height_);
    xcb_shm_put_image(connection_, static_cast<xcb_window_t>(window_), gc_, w, h, 0, 0, w, h, 0, 0,
                      depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, image.segment, 0);
    MarkBusy(image);
}

uint32_t* X11Presenter::Allocate(size_t count) {
    // Guards the byte count: count * 4 would wrap past SIZE_MAX.
    if (!hasShm_ || broken_ || count == 0 || count > SIZE_MAX / 4) {
        return nullptr;
    }
    Image block;
    if (!Allocate(block, count * 4)) {
        // After one failed segment, Frame and Allocate give nothing from then on.
        broken_ = true;
        return nullptr;
    }
    blocks_.push_back(block);
    return block.pixels;
}

X11Presenter::Image* X11Presenter::BlockOf(const uint32_t* pixels) {
    for (Image& block : blocks_) {
        // A null pointer never matches, even against a released block.
        if (block.pixels == pixels && pixels != nullptr) {
            return &block;
        }
    }
    return nullptr;
}

void X11Presenter::Release(uint32_t* pixels) {
    if (Image* block = BlockOf(pixels)) {
        Release(*block);
        // The index comes from the pointer, since `block` points into blocks_.
        blocks_.erase(blocks_.begin() + (block - blocks_.data()));
    }
}

// Lets the caller write the block only once the server has read the last put from it.
void X11Presenter::AwaitWritable(uint32_t* pixels) {
    if (Image* block = BlockOf(pixels)) {
        Finished(*block, true);
    }
}

bool X11Presenter::PutPicture(uintptr_t window, const uint32_t* picture, int imageWidth,
                              int imageHeight, int width, int height, int windowWidth,
                              int windowHeight, int border, uint32_t borderColour) {
    // Only a picture lying in a block from Allocate(count) can be sent straight. imageWidth is its
    // row length, and width by height is the part shown.
    Image* block = BlockOf(picture);
    // Only a window of depth 24 ignores the high byte of the picture's words.
    if (block == nullptr || broken_ || width <= 0 || height <= 0 || width > imageWidth ||
        height > imageHeight || imageWidth > 65535 || imageHeight > 65535 || border < 0 ||
        windowWidth > 32767 || windowHeight > 32767 || 2 * border + width > windowWidth ||
        2 * border + height > windowHeight || !Suits(window) || depth_ != 24) {
        return false;
    }
    const auto id = static_cast<xcb_window_t>(window);
    // Sends the picture's top-left width by height pixels to (border, border) in the window.
    xcb_shm_put_image(connection_, id, gc_, static_cast<uint16_t>(imageWidth),
                      static_cast<uint16_t>(imageHeight), 0, 0, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height), static_cast<int16_t>(border),
                      static_cast<int16_t>(border), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                      block->segment, 0);
    if (border > 0) {
        if (foreground_ != borderColour) {
            foreground_ = borderColour;
            xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, &foreground_);
        }
        const auto b = static_cast<int16_t>(border);
        const auto w = static_cast<uint16_t>(windowWidth), h = static_cast<uint16_t>(windowHeight);
        const auto sides = static_cast<uint16_t>(windowHeight - 2 * border);
        // Top and bottom span the full width, and the sides fill between them. A 100 by 80 window
        // with border 4 gives (0,0,100,4), (0,76,100,4), (0,4,4,72) and (96,4,4,72).
        const xcb_rectangle_t frame[] = {
            {0, 0, w, static_cast<uint16_t>(border)},
            {0, static_cast<int16_t>(h - border), w, static_cast<uint16_t>(border)},
            {0, b, static_cast<uint16_t>(border), sides},
            {static_cast<int16_t>(w - border), b, static_cast<uint16_t>(border), sides}};
        xcb_poly_fill_rectangle(connection_, id, gc_, 4, frame);
    }
    // Marks the block itself as busy, so that AwaitWritable holds the logic until the server has
    // read it.
    MarkBusy(*block);
    return true;
}

Presented X11Presenter::Present(QWidget& window, const WindowFrame& frame) {
    // Frames that leave part of the window to other content are left to Qt's paint.
    if (!frame.PictureFillsWindow() || window.windowHandle() == nullptr) {
        return Presented::Unable;
    }
    const uintptr_t id = window.windowHandle()->winId();
    // The direct path is taken only without glass and at scale 1. Otherwise the window-sized frame
    // is scaled: 400 by 300 at scale 2 fills an 800 by 600 image.
    if (!frame.glass && frame.scale == 1 &&
        PutPicture(id, frame.picture->pixels(), frame.picture->width(), frame.picture->height(),
                   frame.pictureWidth, frame.pictureHeight, frame.width, frame.height, frame.border,
                   frame.borderColour)) {
        return Presented::Shown;
    }
    size_t stride = 0;
    if (uint32_t* pixels =
            Frame(id, frame.width * frame.scale, frame.height * frame.scale, stride)) {
        // Writes the frame into the image, `stride` pixels per row, before Put sends it.
        WriteWindowPixels(frame, pixels, stride);
        Put();
        return Presented::Shown;
    }
    return Presented::Unable;
}

} // namespace ondrel
