#pragma once

// What the Windows program's black shows, by the Windows version it runs on.
//
// Windows 7 composes with Aero glass: a frame extended over the whole client area shows the
// blurred desktop wherever the picture's alpha is 0, the described glass. From Windows 8 on
// there is no glass and composition is always on: where alpha is 0 over an extended frame,
// the system draws the frame's own colour, and the pre-multiplied colours add to it (black
// becomes the light frame colour, lamps wash towards white, and it changes with activation).
// There the frame is not extended and the picture is opaque: black shows black. Windows 11
// 2022 Update (build 22621) brings a system backdrop drawn behind a whole window
// (DWMWA_SYSTEMBACKDROP_TYPE): with the frame extended and a transient window's backdrop
// (desktop acrylic), black shows the blurred desktop again, as glass did, under a dark title
// bar.

namespace ondrel {

struct WindowsVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
};

enum class GlassKind {
    Opaque,         // no extended frame; the picture opaque, black black
    AeroGlass,      // the frame extended over the client area: Windows 7's glass
    SystemBackdrop, // the frame extended, with the system's acrylic backdrop behind it
};

// `composing`: DwmIsCompositionEnabled (Windows 7 can turn composition off; from 8 on it is on).
GlassKind GlassFor(const WindowsVersion& version, bool composing);

} // namespace ondrel
