/*
 * Finds out whether an X window manager is running and, where none is, takes a window off the
 * screen directly. Both public functions start from Qt's own xcb connection; without one, the
 * first reports a manager and the second does nothing.
 */
#include "browser/appwindows/window_system.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kavrin {

namespace {

xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// xcb replies are allocated with malloc and belong to the caller, so unique_ptr must release them
// with free().
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

// The argument 1 looks the atom up without creating it, so no atom means that nobody has set the
// property. One 32-bit unit is then read from the root window: four bytes hold a window id, fewer
// mean no manager.
bool askWindowManager(xcb_connection_t* connection) {
    static const char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
    std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::strlen(kCheck), kCheck), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) {
        return false;
    }
    std::unique_ptr<xcb_get_property_reply_t, FreeReply> property(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    return property && xcb_get_property_value_length(property.get()) >= 4;
}

}  // namespace

bool windowManagerPresent() {
    xcb_connection_t* connection = x11Connection();
    // Platforms other than X (Wayland, Windows, offscreen) always manage their windows.
    return !connection || askWindowManager(connection);
}

void iconifyWithoutWindowManager(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) {
        return;
    }
    xcb_unmap_window(connection, static_cast<xcb_window_t>(window.winId()));
    // xcb queues requests, so the unmap might not reach the server without this.
    xcb_flush(connection);
}

}  // namespace kavrin
