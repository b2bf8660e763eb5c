#pragma once

// The one window-manager hint Qt does not offer: a fixed proportion the window manager keeps
// while the user sizes the window. X11 only; elsewhere these do nothing.

class QWindow;

namespace ondrel {

// Asks the window manager to keep the window's width at `ratio` times its height, not
// counting `border` pixels on each side, while the user sizes it; or (ratio 0) to stop.
// Qt rewrites the window's size hints whenever the program moves or resizes the window, so
// call this again after each.
void SetAspectHint(QWindow* window, int ratio, int border);

} // namespace ondrel
