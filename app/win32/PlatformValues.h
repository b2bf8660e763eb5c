/*
 * Checks at compile time that each value the shared code names in its own words equals the Windows
 * header value it stands for, so a mismatch stops the build instead of reaching the platform's
 * calls.
 */
#pragma once

// The shared code names the platform's values in its own words (app/WindowSystem.h,
// app/capture/CaptureDevice.h, views/Font.h), since <windows.h> makes the platform's names
// macros. Here, where both are in sight, each must equal the platform's own.

#include "app/WindowSystem.h"
#include "app/capture/CaptureDevice.h"
#include "views/Font.h"

#include <windows.h>

#include <mmsystem.h>

namespace ondrel {

static_assert(StylePopup == WS_POPUP && StyleVisible == WS_VISIBLE && StyleCaption == WS_CAPTION &&
              StyleBorder == WS_BORDER && StyleSysMenu == WS_SYSMENU &&
              StyleThickFrame == WS_THICKFRAME && StyleMinimizeBox == WS_MINIMIZEBOX);
// Only the exact union matches, so adding a style to FramedStyle or dropping one from it fails
// here.
static_assert(FramedStyle ==
              (WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX));
static_assert(FramelessStyle == (WS_POPUP | WS_VISIBLE | WS_BORDER | WS_SYSMENU));
// Has no WS_VISIBLE, so CreateWindowExW makes the window hidden.
static_assert(CreationStyle == (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME));
static_assert(CommandSize == SC_SIZE && CommandMove == SC_MOVE && CommandMinimize == SC_MINIMIZE &&
              CommandMaximize == SC_MAXIMIZE && CommandClose == SC_CLOSE &&
              CommandRestore == SC_RESTORE);
static_assert(SizeRestored == SIZE_RESTORED && SizeMinimized == SIZE_MINIMIZED &&
              SizeMaximized == SIZE_MAXIMIZED);
static_assert(KeyControl == VK_CONTROL);
// These are the edge codes WM_SIZING passes in wParam, which MovesLeft and MovesTop in the window
// code test.
static_assert(EdgeLeft == WMSZ_LEFT && EdgeRight == WMSZ_RIGHT && EdgeTop == WMSZ_TOP &&
              EdgeTopLeft == WMSZ_TOPLEFT && EdgeTopRight == WMSZ_TOPRIGHT &&
              EdgeBottom == WMSZ_BOTTOM && EdgeBottomLeft == WMSZ_BOTTOMLEFT &&
              EdgeBottomRight == WMSZ_BOTTOMRIGHT);
// Capture results must be winmm's own codes; <mmsystem.h> is included for these names.
static_assert(CaptureOk == MMSYSERR_NOERROR && CaptureErrorOther == MMSYSERR_ERROR &&
              CaptureBadDeviceId == MMSYSERR_BADDEVICEID &&
              CaptureAllocated == MMSYSERR_ALLOCATED && CaptureNoDriver == MMSYSERR_NODRIVER &&
              CaptureNoMemory == MMSYSERR_NOMEM && CaptureBadFormat == WAVERR_BADFORMAT);
static_assert(AntialiasedQuality == ANTIALIASED_QUALITY && ClearTypeQuality == CLEARTYPE_QUALITY);

} // namespace ondrel
