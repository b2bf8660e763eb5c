#pragma once

// What the window shows, kept to tell whether a frame shows anything new: at rest (silence,
// levels settled) the views draw the same picture 43 times a second, and putting it on the
// screen again would cost the most of what the program then does. A frame is compared with
// the picture last put on the screen, row by row (memcmp stops at the first difference, so a
// changing frame costs little more than the copy that records it). The copy grows only with
// the view; nothing is allocated per frame.

#include "views/Surface.h"

#include <cstdint>
#include <vector>

namespace ondrel {

class ShownPicture {
public:
    // Whether the top-left width × height of `picture` equals the recorded one (false when
    // nothing is recorded, or its size differs).
    bool Same(const Surface& picture, int width, int height) const;
    // Records the top-left width × height of `picture` as shown.
    void Record(const Surface& picture, int width, int height);
    // Nothing is known to be shown (a resize, or a window made again).
    void Forget() { valid_ = false; }

private:
    std::vector<uint32_t> pixels_;
    int width_ = 0;
    int height_ = 0;
    bool valid_ = false;
};

} // namespace ondrel
