#pragma once

// What Qt does not offer of the X11 desktop: a fixed proportion the window manager keeps while
// the user sizes the window, and whether a compositor runs. Elsewhere (Wayland) the first does
// nothing and the second answers true: there a compositor always runs.

#include <cstdint>

class QWindow;
struct xcb_connection_t;

namespace ondrel {

// Asks the window manager to keep the window's width at `ratio` times its height, not
// counting `border` pixels on each side, while the user sizes it; or (ratio 0) to stop.
// Qt rewrites the window's size hints whenever the program moves or resizes the window, so
// call this again after each.
void SetAspectHint(QWindow* window, int ratio, int border);

// Whether a compositing manager runs on the window's screen (it owns the screen's
// _NET_WM_CM_Sn selection): translucent windows blend only then. One round trip to the server.
bool CompositorRunning();

// The screen the display names, and the atom of its _NET_WM_CM_Sn selection, which a
// compositor owns while it runs: made when `create` is set, else 0 when no compositor ever
// named it. 0 also when the server does not answer.
uint32_t CompositorSelection(xcb_connection_t* connection, bool create, int& screenNumber);

} // namespace ondrel
