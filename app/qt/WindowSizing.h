#pragma once

// The window's size and place as negotiated with the window manager, which has the last word
// on both: the sizes the program asks for (told apart from the user's, even when the window
// manager confirms one late), the stored corner the frame goes to once the window manager has
// framed the window, and the proportion it is asked to keep while the user sizes the window.

#include <QPoint>
#include <QSize>

#include <array>
#include <cstddef>

class QWidget;

namespace ondrel {

class WindowSizing {
public:
    explicit WindowSizing(QWidget& window) : window_(window) {}

    // Moves the window's frame to `topLeft`: now, and where PlaceOnceFramed puts it.
    void Place(QPoint topLeft);
    // At the window's first show: before the window manager has framed the window its frame is
    // unknown, so the first placement can land the client, not the frame, at the corner; the
    // frame goes there a moment later, once it is known. Later calls do nothing.
    void PlaceOnceFramed();

    // Resizes the window to `size` (its outer size as the program asks for it).
    void Resize(QSize size);
    // Whether a view has sized the window yet.
    bool Sized() const { return lastSize_.isValid(); }
    // Whether `size` is one of the sizes the program asked for lately.
    bool IsProgramSize(QSize size) const;

    // Asks the window manager to keep the width at `ratio` times the height, not counting
    // `border` pixels on each side, while the user sizes the window (0: no proportion). Qt
    // rewrites the window's size hints whenever the program moves or resizes it: call this
    // after each.
    void UpdateHints(int ratio, int border);

private:
    QWidget& window_;
    QSize lastSize_; // the program's last
    std::array<QSize, 4> recentSizes_{};
    size_t nextSize_ = 0;
    QPoint corner_;
    bool placed_ = false;
    int ratio_ = 0; // the hints last asked for
    int border_ = 0;
};

} // namespace ondrel
