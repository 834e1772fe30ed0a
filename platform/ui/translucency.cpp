/*
 * Answers from the Qt platform name and, on X11, from whether some client owns the compositing
 * manager's selection. On xcb without VEXA_HAVE_XCB the answer is no, since the owner cannot be
 * looked up. Nothing is cached, so a later call sees a compositor that has started or stopped
 * since.
 */
#include "platform/ui/translucency.h"

#include <QGuiApplication>
#include <QString>

#ifdef VEXA_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#endif

namespace vexa::ui {

namespace {

#ifdef VEXA_HAVE_XCB
// A compositing manager owns the selection "_NET_WM_CM_S<screen>".
bool X11CompositorRunning() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return false;
    }
    const std::string name = "_NET_WM_CM_S0";
    // The 1 asks only for an existing atom: a name that no client has interned gives XCB_ATOM_NONE
    // instead of a new atom.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom) {
        return false;
    }
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner) {
        return false;
    }
    const bool running = owner->owner != XCB_NONE;
    std::free(owner);
    return running;
}
#endif

}  // namespace

bool PlatformSupportsTranslucency() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
#ifdef VEXA_HAVE_XCB
        return X11CompositorRunning();
#else
        return false;
#endif
    }
    return true;
}

}  // namespace vexa::ui
