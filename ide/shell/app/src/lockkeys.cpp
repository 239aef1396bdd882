// The keyboard's lock keys, as the X server's keyboard lights show them.
#include "shellapp/framestate.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace shellapp {

int KeyboardLockKeys() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return 0;
    xcb_get_keyboard_control_reply_t* r = xcb_get_keyboard_control_reply(c, xcb_get_keyboard_control(c), nullptr);
    if (!r) return 0;
    // Lights 1, 2 and 3 are Caps Lock, Num Lock and Scroll Lock.
    const int keys = static_cast<int>(r->led_mask & 7);
    std::free(r);
    return keys;
}

} // namespace shellapp
