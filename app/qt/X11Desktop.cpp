/*
 * Talks to the X server over Qt's own xcb connection for two things Qt lacks. SetAspectHint reads
 * the window's WM_NORMAL_HINTS property, changes only the aspect and base-size fields and writes
 * it back, so it must follow any Qt move or resize that rewrites the property. CompositorRunning
 * asks CompositorSelection for the screen's _NET_WM_CM_Sn atom without creating it, then asks who
 * owns that selection.
 */
#include "app/qt/X11Desktop.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ondrel {
namespace {

// WM_NORMAL_HINTS: 18 32-bit fields (the window managers' WM_SIZE_HINTS).
enum SizeHintField {
    // Indices of 32-bit words in the property; the aspect pairs and the base size sit after the
    // minimum and maximum sizes and the increments.
    Flags = 0,
    MinAspectX = 11,
    MinAspectY,
    MaxAspectX,
    MaxAspectY,
    BaseWidth,
    BaseHeight,
    SizeHintFields = 18,
};
// Flag bits that tell the window manager the program has set the aspect and base-size fields.
constexpr uint32_t ProgramAspect = 1u << 7;
constexpr uint32_t ProgramBaseSize = 1u << 8;

} // namespace

void SetAspectHint(QWindow* window, int ratio, int border) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Sends nothing when not on X11, or before the window has a native handle.
    if (window == nullptr || window->handle() == nullptr || x11 == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());

    // Keep what Qt wrote (position, size and gravity flags); change only the proportion.
    std::array<uint32_t, SizeHintFields> hints{};
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, 0, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, SizeHintFields);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        const int bytes = xcb_get_property_value_length(reply);
        // A missing property or one in another format leaves every field zero; at most the array's
        // 72 bytes are copied.
        if (reply->format == 32 && bytes > 0) {
            std::memcpy(hints.data(), xcb_get_property_value(reply),
                        std::min<size_t>(static_cast<size_t>(bytes), sizeof hints));
        }
        std::free(reply);
    }
    // With ratio 2 and border 4, the minimum and maximum aspect are both 2:1 and the base size is
    // 8 by 8. A window 808 by 408 then keeps its inner 800 by 400 at 2:1.
    if (ratio > 0) {
        hints[Flags] |= ProgramAspect | ProgramBaseSize;
        hints[MinAspectX] = hints[MaxAspectX] = static_cast<uint32_t>(ratio);
        hints[MinAspectY] = hints[MaxAspectY] = 1;
        hints[BaseWidth] = hints[BaseHeight] = static_cast<uint32_t>(2 * border);
    } else {
        // Only the flags are cleared: the old aspect values stay in the property but are marked
        // unset.
        hints[Flags] &= ~(ProgramAspect | ProgramBaseSize);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, SizeHintFields, hints.data());
    xcb_flush(connection);
}

uint32_t CompositorSelection(xcb_connection_t* connection, bool create, int& screenNumber) {
    int display = 0;
    screenNumber = 0;
    char* host = nullptr;
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber) != 0) {
        std::free(host);
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber);
    // only_if_exists is set unless `create` is set, so a plain query never adds the atom to the
    // server.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, create ? 0 : 1,
                                              static_cast<uint16_t>(name.size()), name.c_str()),
                              nullptr);
    if (atom == nullptr) {
        return 0;
    }
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    return selection;
}

bool CompositorRunning() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        return true;
    }
    xcb_connection_t* connection = x11->connection();
    int screen = 0;
    const xcb_atom_t selection = CompositorSelection(connection, false, screen);
    if (selection == XCB_ATOM_NONE) {
        return false; // nobody ever named it: no compositor has run
    }
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    // A failed reply counts as no compositor.
    const bool running = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return running;
}

} // namespace ondrel
