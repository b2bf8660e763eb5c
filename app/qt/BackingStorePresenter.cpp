#include "app/qt/BackingStorePresenter.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QRegion>
#include <QWidget>

namespace ondrel {

bool WriteFrameInto(QPaintDevice* device, const WindowFrame& frame) {
    if (!frame.PictureFillsWindow() || device == nullptr || device->devType() != QInternal::Image) {
        return false;
    }
    auto* image = static_cast<QImage*>(device);
    // Only a buffer of our 32-bit layout at the frame's scale; glass needs its alpha.
    const bool fits =
        image->devicePixelRatio() == frame.scale && image->width() >= frame.width * frame.scale &&
        image->height() >= frame.height * frame.scale && image->bytesPerLine() % 4 == 0 &&
        (image->format() == QImage::Format_ARGB32_Premultiplied ||
         (image->format() == QImage::Format_RGB32 && !frame.glass));
    if (fits) {
        WriteWindowPixels(frame, reinterpret_cast<uint32_t*>(image->bits()),
                          static_cast<size_t>(image->bytesPerLine() / 4));
    }
    return fits;
}

BackingStorePresenter::BackingStorePresenter(std::function<void()> presentAgain)
    : presentAgain_(std::move(presentAgain)) {}

BackingStorePresenter::~BackingStorePresenter() {
    if (watched_ != nullptr) {
        watched_->removeEventFilter(this);
    }
}

Presented BackingStorePresenter::Present(QWidget& window, const WindowFrame& frame) {
    QWindow* handle = window.windowHandle();
    QBackingStore* store = window.backingStore();
    if (!frame.PictureFillsWindow() || handle == nullptr || store == nullptr) {
        return Presented::Unable;
    }
    if (!handle->isExposed()) {
        return Presented::Deferred; // the expose that shows it again paints it
    }
    if (watched_ != handle) {
        // A window made again (a new surface): watch its requests, none outstanding yet.
        if (watched_ != nullptr) {
            watched_->removeEventFilter(this);
        }
        handle->installEventFilter(this);
        watched_ = handle;
        awaitingRequest_ = false;
    }
    if (awaitingRequest_) {
        deferred_ = true;
        return Presented::Deferred;
    }
    // A store not yet resized to the window (Qt does that at its next paint) cannot take it.
    const QSize size(frame.width, frame.height);
    if (store->size() != size) {
        return Presented::Unable;
    }
    const QRegion whole(QRect(QPoint(0, 0), size));
    store->beginPaint(whole);
    const bool fits = WriteFrameInto(store->paintDevice(), frame);
    store->endPaint();
    if (!fits) {
        return Presented::Unable;
    }
    store->flush(whole, handle);
    awaitingRequest_ = true;
    handle->requestUpdate();
    return Presented::Shown;
}

bool BackingStorePresenter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::UpdateRequest || watched != watched_ || !awaitingRequest_) {
        return false; // not ours: Qt handles it as it would have
    }
    // The compositor asks for the next frame. We asked only to learn that: the frame before
    // is on its way already. A widget's window answers an update request by painting the
    // whole widget again, which would write and commit that same frame a second time, so Qt
    // does not see this one.
    awaitingRequest_ = false;
    if (deferred_) {
        deferred_ = false;
        presentAgain_();
    }
    return true;
}

} // namespace ondrel
