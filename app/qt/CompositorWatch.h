#pragma once

// Tells when a compositing manager starts or stops on an X11 desktop, without asking: the X
// server reports every change of owner of the screen's _NET_WM_CM_Sn selection (XFixes
// selection events), which a compositor takes while it runs. Nothing is polled.
//
// Where there is no X11 (Wayland, where a compositor always runs) or the server lacks XFixes,
// Start reports false and nothing is ever called: the window keeps what it found at start.

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>

namespace ondrel {

class CompositorWatch : public QAbstractNativeEventFilter {
public:
    CompositorWatch() = default;
    ~CompositorWatch() override;
    CompositorWatch(const CompositorWatch&) = delete;
    CompositorWatch& operator=(const CompositorWatch&) = delete;

    // Starts watching; `changed` is called on the GUI thread with whether a compositor runs now,
    // each time the selection changes hands. False when it cannot watch.
    bool Start(std::function<void(bool running)> changed);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void(bool)> changed_;
    uint8_t selectionNotify_ = 0; // the event code of XFixes' selection notify
    uint32_t selection_ = 0;      // the _NET_WM_CM_Sn atom
    bool installed_ = false;
};

} // namespace ondrel
