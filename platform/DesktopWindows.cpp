/*
 * Finds, queries, hides and shows the desktop's dock panels and desktop-background windows on X11,
 * through xcb on Qt's own connection. Find walks the root's children and one level below, matching
 * _NET_WM_WINDOW_TYPE and leaving out the application's own windows. IsVisible and SetVisible act
 * on what Find returns. Windows unmapped by SetVisible are kept in hidden and mapped again by the
 * destructor, so the desktop gets them back when the object goes. Without an X11 connection the
 * queries answer false or empty.
 */
#include "platform/DesktopWindows.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {
// Caps the children taken from one query-tree reply.
constexpr int MaxWindows = 4096;

// Null when there is no application or the platform is not X11.
xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// only_if_exists is 0, so a missing atom is created; a failed reply gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// Reads up to 32 values (length is in 32-bit units); format 32 ensures they are atoms, and the
// byte length / 4 gives their count.
bool HasType(xcb_connection_t* c, xcb_window_t w, xcb_atom_t typeProperty, xcb_atom_t wanted) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, typeProperty, XCB_ATOM_ATOM, 0, 32), nullptr);
    bool found = false;
    if (reply && reply->format == 32) {
        const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int n = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < n && !found; ++i)
            found = types[i] == wanted;
    }
    std::free(reply);
    return found;
}

QList<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t w) {
    QList<xcb_window_t> out;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!tree)
        return out;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    const int n = std::min(xcb_query_tree_children_length(tree), MaxWindows);
    for (int i = 0; i < n; ++i)
        out << kids[i];
    std::free(tree);
    return out;
}

// The window named by a window's property, or XCB_WINDOW_NONE.
xcb_window_t WindowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t value = XCB_WINDOW_NONE;
    // Needs at least one whole 32-bit value before reading it.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

bool IsOwn(xcb_window_t w) {
    // handle() is checked first because winId() would create a native window for one that has
    // none.
    for (QWindow* own : QGuiApplication::allWindows())
        if (own->handle() && xcb_window_t(own->winId()) == w)
            return true;
    return false;
}
} // namespace

bool TDesktopWindows::WindowManagerRunning() {
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // The manager's check window names itself; a stale root property names a window that
    // is gone or does not.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The root's property names a check window, and that window's own property must name itself
    // again.
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t child = WindowProperty(c, root, check);
    return child != XCB_WINDOW_NONE && WindowProperty(c, child, check) == child;
}

TDesktopWindows::~TDesktopWindows() {
    xcb_connection_t* c = connection();
    if (!c || hidden.isEmpty())
        return;
    // The unmapped windows come back; the flush sends the requests now, as no further xcb call may
    // follow.
    for (quint32 w : hidden)
        xcb_map_window(c, w);
    xcb_flush(c);
}

QList<quint32> TDesktopWindows::Find(Kind kind) {
    QList<quint32> found;
    xcb_connection_t* c = connection();
    if (!c)
        return found;
    const xcb_atom_t typeProperty = atom(c, "_NET_WM_WINDOW_TYPE");
    // Kind::Panels looks for dock windows, any other kind for desktop windows.
    const xcb_atom_t wanted =
        atom(c, kind == Kind::Panels ? "_NET_WM_WINDOW_TYPE_DOCK" : "_NET_WM_WINDOW_TYPE_DESKTOP");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Top-level windows, and one level down for window managers that frame them.
    for (xcb_window_t top : Children(c, root)) {
        QList<xcb_window_t> candidates{top};
        candidates += Children(c, top);
        // found.contains keeps each window once.
        for (xcb_window_t w : candidates)
            if (HasType(c, w, typeProperty, wanted) && !IsOwn(w) && !found.contains(w))
                found << w;
    }
    return found;
}

// True when at least one matching window is viewable, which also needs all its ancestors mapped.
bool TDesktopWindows::IsVisible(Kind kind) const {
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    for (quint32 w : Find(kind)) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        if (viewable)
            return true;
    }
    return false;
}

// False when there is no connection or nothing matches. Showing removes a window from hidden so
// the destructor leaves it alone, and hiding adds it only once.
bool TDesktopWindows::SetVisible(Kind kind, bool visible) {
    xcb_connection_t* c = connection();
    const QList<quint32> windows = Find(kind);
    if (!c || windows.isEmpty())
        return false;
    for (quint32 w : windows) {
        if (visible) {
            xcb_map_window(c, w);
            hidden.removeAll(w);
        } else {
            xcb_unmap_window(c, w);
            if (!hidden.contains(w))
                hidden << w;
        }
    }
    xcb_flush(c);
    return true;
}
