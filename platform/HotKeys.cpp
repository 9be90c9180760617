/*
 * Grabs key combinations on the X11 root window so they reach this program whichever window has
 * focus, and turns matching key presses into HotKey signals that carry the caller's id.
 * RegisterHotKey maps a virtual key to a keysym and then to every keycode that produces it, and
 * grabs each keycode under every Caps Lock and Num Lock state. grabs remembers what was grabbed
 * for each id, so UnregisterHotKey and the destructor release exactly that. Without an X11
 * connection nothing is grabbed and registration returns false.
 */
#include "platform/HotKeys.h"

#include "platform/Keyboard.h"
#include "platform/ShortCut.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {
// Null when Qt does not run on X11 or no application object exists; each caller checks for that.
xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// Alt maps to Mod1. Example: MOD_SHIFT | MOD_ALT gives Shift | Mod1.
quint16 xModifiers(quint32 mods) {
    quint16 x = 0;
    if (mods & MOD_SHIFT)
        x |= XCB_MOD_MASK_SHIFT;
    if (mods & MOD_CONTROL)
        x |= XCB_MOD_MASK_CONTROL;
    if (mods & MOD_ALT)
        x |= XCB_MOD_MASK_1;
    return x;
}

} // namespace

TGlobalHotKeys::TGlobalHotKeys(QObject* parent) : QObject(parent) {
    if (connection()) {
        numLockMask = NumLockModifierMask();
        if (!numLockMask)
            numLockMask = XCB_MOD_MASK_2; // the usual bit, for servers that map none
        // The filter is installed only when there is an X connection, so without X11 no event is
        // ever inspected.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

TGlobalHotKeys::~TGlobalHotKeys() {
    for (const Grab& g : std::as_const(grabs))
        ungrab(g);
    // The ungrab requests are only queued; the flush sends them to the server.
    if (connection())
        xcb_flush(connection());
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// The numbers come from this object's own counter, not from the X server; asking twice for one
// name gives the same number.
int TGlobalHotKeys::GlobalAddAtom(const QString& name) {
    auto it = atoms.constFind(name);
    if (it != atoms.constEnd())
        return *it;
    const int atom = nextAtom++;
    atoms.insert(name, atom);
    return atom;
}

// Removes the first name that holds that number; an unknown number does nothing.
void TGlobalHotKeys::GlobalDeleteAtom(int atom) {
    for (auto it = atoms.begin(); it != atoms.end(); ++it)
        if (*it == atom) {
            atoms.erase(it);
            return;
        }
}

// A passive grab needs an exact modifier match, so each combination is grabbed four times: plain,
// with Caps Lock, with Num Lock and with both.
QVector<quint16> TGlobalHotKeys::lockVariants() const {
    return {0, XCB_MOD_MASK_LOCK, numLockMask, quint16(XCB_MOD_MASK_LOCK | numLockMask)};
}

void TGlobalHotKeys::ungrab(const Grab& grab) {
    xcb_connection_t* c = connection();
    if (!c)
        return;
    for (quint8 code : grab.keycodes)
        for (quint16 lock : lockVariants())
            xcb_ungrab_key(c, code, rootWindow(c), quint16(grab.mods | lock));
}

bool TGlobalHotKeys::RegisterHotKey(int id, quint32 modifiers, quint8 vk) {
    // Registering an id again replaces its old grab.
    UnregisterHotKey(id);
    xcb_connection_t* c = connection();
    const quint32 keysym = KeySymFromVirtualKey(vk);
    if (!c || keysym == 0)
        return false;

    Grab grab;
    grab.mods = xModifiers(modifiers);
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
    // Several keycodes can produce one keysym, and each is grabbed once. The returned list is
    // zero-terminated and allocated with malloc, so it is released with free.
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, keysym)) {
        for (xcb_keycode_t* k = codes; *k; ++k)
            if (!grab.keycodes.contains(*k))
                grab.keycodes << *k;
        std::free(codes);
    }
    xcb_key_symbols_free(syms);
    if (grab.keycodes.isEmpty())
        return false;

    bool refused = false;
    QVector<xcb_void_cookie_t> cookies;
    // Example: two keycodes give eight grab requests. All are sent before any is checked, so their
    // replies are awaited together.
    for (quint8 code : grab.keycodes)
        for (quint16 lock : lockVariants())
            cookies << xcb_grab_key_checked(c, 1, rootWindow(c), quint16(grab.mods | lock), code,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    for (const xcb_void_cookie_t& cookie : cookies)
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            refused = true;
            std::free(error);
        }
    // One refusal cancels the whole key: the grabs that did succeed are released, so no partial
    // hotkey is left behind.
    if (refused) {
        ungrab(grab);
        xcb_flush(c);
        return false;
    }
    grabs.insert(id, grab);
    return true;
}

bool TGlobalHotKeys::UnregisterHotKey(int id) {
    auto it = grabs.find(id);
    if (it == grabs.end())
        return false;
    ungrab(*it);
    grabs.erase(it);
    if (xcb_connection_t* c = connection())
        xcb_flush(c);
    return true;
}

bool TGlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client; masking it off lets such presses count
    // too.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Only Shift, Control and Alt are compared, so the lock bits grabbed in lockVariants do not
    // prevent a match.
    const quint16 significant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    const quint16 state = press->state & significant;
    for (auto it = grabs.constBegin(); it != grabs.constEnd(); ++it)
        if (it->mods == state && it->keycodes.contains(press->detail)) {
            emit HotKey(it.key());
            // Returning true stops Qt from handling the press any further.
            return true;
        }
    return false;
}
