#pragma once

// Puts the Linux window's frames on the screen, each desktop its own way: X11Presenter (the X
// server's shared memory) on X11, BackingStorePresenter (Qt's backing store, written directly,
// paced by the compositor) on Wayland and anywhere else. The window asks the presenter first
// and paints through Qt only when it answers Unable.

#include "app/WindowPixels.h"
#include "views/PixelStore.h"

class QWidget;

namespace ondrel {

enum class Presented {
    Shown,    // the frame is on its way to the screen
    Deferred, // the screen cannot take a frame now; the presenter asks for one when it can
    Unable,   // this frame cannot go this way: the window paints it through Qt
};

class FramePresenter {
public:
    virtual ~FramePresenter() = default;

    // False where no frame can ever go this way (no shared memory with the X server, say):
    // the window then leaves every paint to Qt.
    virtual bool Usable() const = 0;
    // Memory to draw frames in that this presenter shows without a copy, or nullptr.
    virtual PixelMemory* FrameMemory() = 0;
    // Puts `frame` in `window`, a top-level widget that is shown.
    virtual Presented Present(QWidget& window, const WindowFrame& frame) = 0;
};

} // namespace ondrel
