/*
 * Grabs the hot key on the root window and reports each fresh press through pressed(). The
 * constructor only hooks handle into the connection's events; registerHotKey looks up the keycodes
 * and makes the grabs, and unregisterHotKey gives them back. Both work through keycodes_, which
 * handle also uses to tell the hot key's events from others, so an empty list means that nothing
 * is reported.
 */
#include "Platform/X11/X11GlobalHotKey.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <xcb/xcb_keysyms.h>
// xkb.h names a field `explicit`, which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

namespace echomesh {

namespace {

constexpr std::uint16_t hotKeyModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// The modifiers that decide whether a press is ours; the lock keys are not among them.
constexpr std::uint16_t consideredModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// A grab matches the modifier state exactly, so each lock state needs its own: one keycode takes
// four grabs, two take eight.
constexpr std::array<std::uint16_t, 4> lockCombinations{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                        XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr xcb_keysym_t keysymD = 0x0064;

} // namespace

X11GlobalHotKey::X11GlobalHotKey(MainLoop& mainLoop, X11Connection& x11)
    : GlobalHotKey(mainLoop), x11_(x11) {
    x11_.addEventHandler([this](const xcb_generic_event_t& event) { handle(event); });
}

X11GlobalHotKey::~X11GlobalHotKey() {
    unregisterHotKey();
}

void X11GlobalHotKey::registerHotKey() {
    auto* connection = x11_.connection();
    // Without this, a held key arrives as a stream of releases and presses.
    auto* xkb =
        xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr);
    if (xkb != nullptr && xkb->supported != 0) {
        std::free(xcb_xkb_per_client_flags_reply(
            connection,
            xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
            nullptr));
    }
    std::free(xkb);

    auto* symbols = xcb_key_symbols_alloc(connection);
    // More than one key of the layout can carry the symbol. The list ends with XCB_NO_SYMBOL and
    // is the caller's to free.
    if (auto* codes = xcb_key_symbols_get_keycode(symbols, keysymD)) {
        for (auto* code = codes; *code != XCB_NO_SYMBOL; ++code) {
            keycodes_.push_back(*code);
        }
        std::free(codes);
    }
    xcb_key_symbols_free(symbols);

    bool refused = false;
    for (const auto keycode : keycodes_) {
        for (const auto locks : lockCombinations) {
            const auto cookie = xcb_grab_key_checked(
                connection, 1, x11_.root(), static_cast<std::uint16_t>(hotKeyModifiers | locks),
                keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            // The check waits for the server's answer to this one grab; a single refusal is enough
            // to give up all of them.
            if (auto* error = xcb_request_check(connection, cookie)) {
                refused = true;
                std::free(error);
            }
        }
    }
    // Another program holds the combination: run without a hot key, and say nothing.
    if (refused) {
        unregisterHotKey();
    }
    x11_.flush();
}

void X11GlobalHotKey::unregisterHotKey() {
    for (const auto keycode : keycodes_) {
        for (const auto locks : lockCombinations) {
            xcb_ungrab_key(x11_.connection(), keycode, x11_.root(),
                           static_cast<std::uint16_t>(hotKeyModifiers | locks));
        }
    }
    keycodes_.clear();
    // The release of a key held right now may never arrive after the ungrab; left set, held_ would
    // swallow the first press after a new registration.
    held_ = false;
    x11_.flush();
}

void X11GlobalHotKey::handle(const xcb_generic_event_t& event) {
    const auto type = event.response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return;
    }
    const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
    if (std::find(keycodes_.begin(), keycodes_.end(), key.detail) == keycodes_.end()) {
        return;
    }
    // A release counts whatever the modifiers are, since Control or Alt may be let go before the
    // key.
    if (type == XCB_KEY_RELEASE) {
        held_ = false;
        return;
    }
    // Control (0x04), Alt (0x08) and Num Lock (0x10) give 0x1C, which the mask cuts to 0x0C, a
    // match; Shift (0x01) on top leaves 0x0D, no match. Repeats of a held key arrive as further
    // presses and stop at held_.
    if ((key.state & consideredModifiers) == hotKeyModifiers && !held_) {
        held_ = true;
        pressed();
    }
}

} // namespace echomesh
