#pragma once

// A 64-bit fingerprint of the top-left width × height of a picture, for telling cheaply whether
// a frame shows anything the screen does not already show: at rest (silence, levels settled)
// the views draw the same picture 43 times a second, and putting it on the screen again is most
// of what the program then costs. Four independent lanes of multiply-and-mix keep the processor
// busy (about a microsecond per 20,000 pixels); the size is part of the fingerprint. Two
// different pictures share a fingerprint with a chance of about 1 in 2^64.

#include "views/Surface.h"

#include <cstdint>

namespace ondrel {

uint64_t PictureHash(const Surface& picture, int width, int height);

} // namespace ondrel
