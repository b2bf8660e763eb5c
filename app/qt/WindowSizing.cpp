/*
 * Keeps the program's own corner and sizes beside the widget. Place stores the corner that
 * PlaceOnceFramed applies again once, later. Resize records each size in a four-slot ring that
 * IsProgramSize searches. UpdateHints remembers the last proportion so the delayed move can send
 * it again.
 */
#include "app/qt/WindowSizing.h"

#include "app/qt/X11Desktop.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace ondrel {

void WindowSizing::Place(QPoint topLeft) {
    corner_ = topLeft;
    window_.move(corner_);
}

void WindowSizing::PlaceOnceFramed() {
    if (placed_) {
        return;
    }
    placed_ = true;
    QTimer::singleShot(250, &window_, [this] {
        // The move is made only when the frame has not already reached the stored corner.
        if (window_.frameGeometry().topLeft() != corner_) {
            window_.move(corner_);
            UpdateHints(ratio_, border_); // the move rewrote them
        }
    });
}

void WindowSizing::Resize(QSize size) {
    recentSizes_[nextSize_] = size;
    // The ring overwrites its oldest entry: the fifth Resize reuses slot 0, so only the last four
    // sizes count as the program's.
    nextSize_ = (nextSize_ + 1) % recentSizes_.size();
    lastSize_ = size;
    window_.resize(size);
}

bool WindowSizing::IsProgramSize(QSize size) const {
    return std::find(recentSizes_.begin(), recentSizes_.end(), size) != recentSizes_.end();
}

void WindowSizing::UpdateHints(int ratio, int border) {
    ratio_ = ratio;
    border_ = border;
    SetAspectHint(window_.windowHandle(), ratio, border);
}

} // namespace ondrel
