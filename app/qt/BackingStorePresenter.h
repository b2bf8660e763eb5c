#pragma once

// Shows the window's frames through Qt's backing store without Qt's paint: the frame's pixels
// are written straight into the store's buffer and flushed (on Wayland: attached, damaged and
// committed to the window's surface). No paint event, no painter, no widget walk per frame.
//
// Paced by the compositor: after a frame is put, the next one goes only once the compositor
// has asked for one (Wayland's frame callback, which Qt delivers as the window's update
// request). A frame drawn before then is deferred, and the window is asked to present its
// latest frame when the request comes (the request itself goes no further: Qt would answer it
// by painting the whole window again); a window the compositor does not show (minimized,
// hidden, on another workspace) gets no request, so nothing is put that nobody would see. The
// views go on drawing every frame as they always do.
//
// Used on Wayland, and on any platform but X11 (which has X11Presenter).

#include "app/qt/FramePresenter.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

class QPaintDevice;

#include <functional>

namespace ondrel {

// Writes every pixel of `frame` into `device` when that is an image of our 32-bit layout at the
// frame's scale (with alpha for glass) that the picture fills; false, with nothing written,
// otherwise. The backing store's paint device, between its beginPaint and endPaint.
bool WriteFrameInto(QPaintDevice* device, const WindowFrame& frame);

class BackingStorePresenter : public QObject, public FramePresenter {
public:
    // `presentAgain` is called when a deferred frame can be shown.
    explicit BackingStorePresenter(std::function<void()> presentAgain);
    ~BackingStorePresenter() override;
    BackingStorePresenter(const BackingStorePresenter&) = delete;
    BackingStorePresenter& operator=(const BackingStorePresenter&) = delete;

    bool Usable() const override { return true; }
    PixelMemory* FrameMemory() override { return nullptr; }
    Presented Present(QWidget& window, const WindowFrame& frame) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> presentAgain_;
    QPointer<QWindow> watched_;    // the window whose update requests are seen
    bool awaitingRequest_ = false; // a frame was put; the compositor has not asked for the next
    bool deferred_ = false;        // a frame came meanwhile
};

} // namespace ondrel
