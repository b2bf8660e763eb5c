/*
 * Watches an X11 server for changes of owner of the compositing-manager selection and tells a
 * callback whether a compositor now owns it. Start needs Qt's xcb connection and the XFixes
 * extension. It names its version to XFixes, gets the selection atom and asks the root window of
 * that screen for owner-change events. Only then does it install itself as Qt's native event
 * filter. nativeEventFilter picks out XFixes' selection notify for that atom, and the destructor
 * removes the filter only if Start installed it.
 */
#include "app/qt/CompositorWatch.h"

#include "app/qt/X11Desktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace ondrel {

CompositorWatch::~CompositorWatch() {
    if (installed_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool CompositorWatch::Start(std::function<void(bool running)> changed) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        return false;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (extension == nullptr || !extension->present) {
        return false;
    }
    // A client must tell the version it speaks before XFixes answers it.
    std::free(xcb_xfixes_query_version_reply(
        connection,
        xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));

    // Made if no compositor ever named it, so that the first one to start is seen.
    int screenNumber = 0;
    selection_ = CompositorSelection(connection, true, screenNumber);
    if (selection_ == 0) {
        return false;
    }

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps through the server's screens to the one numbered screenNumber; a number past the last
    // screen leaves rem at 0, and Start fails.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return false;
    }
    xcb_xfixes_select_selection_input(connection, screens.data->root, selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(connection);

    // An extension's event codes are counted from its first_event, so the notify code is only
    // known at run time.
    selectionNotify_ = static_cast<uint8_t>(extension->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    changed_ = std::move(changed);
    // Installed last, so a Start that fails earlier leaves no filter behind.
    QCoreApplication::instance()->installNativeEventFilter(this);
    installed_ = true;
    return true;
}

bool CompositorWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The mask drops the high bit that marks an event sent by another client, so such events match
    // as well.
    if ((event->response_type & 0x7F) != selectionNotify_) {
        return false;
    }
    const auto* notify = static_cast<const xcb_xfixes_selection_notify_event_t*>(message);
    if (notify->selection == selection_ && changed_) {
        // No owner means the selection was released, or its window or client went away: no
        // compositor runs.
        changed_(notify->owner != XCB_WINDOW_NONE);
    }
    return false; // Qt may watch selections of its own
}

} // namespace ondrel
