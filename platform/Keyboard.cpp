#include "platform/Keyboard.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// The XKB header names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

namespace {
constexpr quint32 kNumLockKeySym = 0xff7f;

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The connection with XKB ready for use, or null. The extension is set up once per
// connection (the toolkit may already have done so; asking again is harmless).
xcb_connection_t* xkbConnection() {
    static xcb_connection_t* ready = nullptr;
    static xcb_connection_t* refused = nullptr;
    xcb_connection_t* c = connection();
    if (!c || c == refused)
        return nullptr;
    if (c == ready)
        return c;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xkb_id);
    bool supported = false;
    if (ext && ext->present) {
        xcb_xkb_use_extension_reply_t* reply = xcb_xkb_use_extension_reply(
            c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
        supported = reply && reply->supported;
        std::free(reply);
    }
    (supported ? ready : refused) = c;
    return supported ? c : nullptr;
}

// The locked modifiers of the core keyboard; false when the server does not answer.
bool lockedModifiers(xcb_connection_t* c, quint8* mods) {
    xcb_xkb_get_state_reply_t* state =
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    if (!state)
        return false;
    *mods = state->lockedMods;
    std::free(state);
    return true;
}

quint16 numLockMask(xcb_connection_t* c) {
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
    xcb_keycode_t* numCodes = xcb_key_symbols_get_keycode(syms, kNumLockKeySym);
    quint16 mask = 0;
    xcb_get_modifier_mapping_reply_t* map =
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (map && numCodes) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
        const int perMod = map->keycodes_per_modifier;
        for (int mod = 0; mod < 8 && !mask; ++mod)
            for (int i = 0; i < perMod && !mask; ++i)
                for (xcb_keycode_t* n = numCodes; *n; ++n)
                    if (codes[mod * perMod + i] == *n)
                        mask = quint16(1 << mod);
    }
    std::free(map);
    std::free(numCodes);
    xcb_key_symbols_free(syms);
    return mask;
}

// The Num Lock bit when it is locked on, else 0.
quint8 lockedNumLock(xcb_connection_t* c) {
    quint8 locked = 0;
    // Caps Lock is the Lock modifier; any other locked bit may be Num Lock.
    if (!lockedModifiers(c, &locked) || !(locked & ~XCB_MOD_MASK_LOCK))
        return 0;
    return quint8(locked & numLockMask(c));
}
} // namespace

quint16 NumLockModifierMask() {
    xcb_connection_t* c = connection();
    return c ? numLockMask(c) : 0;
}

bool NumLockOn() {
    xcb_connection_t* c = xkbConnection();
    return c && lockedNumLock(c) != 0;
}

bool SwitchNumLockOff() {
    xcb_connection_t* c = xkbConnection();
    const quint8 bit = c ? lockedNumLock(c) : 0;
    if (!bit)
        return false;
    // Unlock only the Num Lock bit; the other locks and the group stay as they are.
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_xkb_latch_lock_state_checked(c, XCB_XKB_ID_USE_CORE_KBD, bit, 0, 0, 0, 0, 0, 0));
    if (error) {
        std::free(error);
        return false;
    }
    return true;
}
