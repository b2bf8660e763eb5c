/*
 * Chooses how a window's black is shown from the Windows version and whether the desktop composes:
 * without composition Opaque, build 22621 or later on major 10 and up SystemBackdrop, 6.2 and up
 * Opaque, 6.0 and 6.1 AeroGlass.
 */
#include "app/GlassChoice.h"

namespace ondrel {
namespace {

constexpr unsigned SystemBackdropBuild = 22621; // Windows 11 2022 Update

bool AtLeast(const WindowsVersion& v, unsigned major, unsigned minor) {
    return v.major > major || (v.major == major && v.minor >= minor);
}

} // namespace

GlassKind GlassFor(const WindowsVersion& version, bool composing) {
    if (!composing) {
        return GlassKind::Opaque;
    }
    // This check must come before AtLeast(6, 2), which every 10.x also passes: 10.0.22621 gives
    // SystemBackdrop, while 10.0.19045 falls through to Opaque.
    if (version.major >= 10 && version.build >= SystemBackdropBuild) {
        return GlassKind::SystemBackdrop;
    }
    if (AtLeast(version, 6, 2)) {
        return GlassKind::Opaque; // Windows 8 to Windows 11 21H2: no glass to show
    }
    return AtLeast(version, 6, 0) ? GlassKind::AeroGlass : GlassKind::Opaque;
}

} // namespace ondrel
