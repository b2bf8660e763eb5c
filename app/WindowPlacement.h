#pragma once

// Where the main window goes at start: where it was stored, unless no screen there now would
// show any of it (a monitor unplugged since, a file from a bigger desktop, an edited file).

#include "app/WindowSystem.h"

#include <vector>

namespace ondrel {

// The outer top-left corner for a window with the outer rectangle `window`, given the work
// areas of the screens there are: the window's own corner when it overlaps any work area at
// all; otherwise a corner that puts it inside the nearest work area (its top-left part, when
// the window is larger). With no screens known, the window's own corner.
Point PlaceOnScreen(const Rect& window, const std::vector<Rect>& workAreas);

} // namespace ondrel
