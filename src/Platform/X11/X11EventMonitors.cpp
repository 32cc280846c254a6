/*
 * Watches button presses through XInput2 and calls the installed handlers for left and right ones.
 * The constructor checks for the extension and, if version 2 is spoken, keeps its opcode and hooks
 * into the connection's events; without an opcode addGlobalMonitor returns nothing. The first
 * monitor switches the selection on the root window on, and removing the last one switches it off.
 */
#include "Platform/X11/X11EventMonitors.h"

#include <cstdlib>
#include <xcb/xinput.h>

namespace echomesh {

X11EventMonitors::X11EventMonitors(X11Connection& x11) : x11_(x11) {
    auto* connection = x11_.connection();
    const auto* extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (extension == nullptr || extension->present == 0) {
        return;
    }
    // A client has to announce its XInput2 version before it uses the rest of the extension; the
    // reply names the version the server will speak.
    auto* version = xcb_input_xi_query_version_reply(
        connection, xcb_input_xi_query_version(connection, 2, 2), nullptr);
    if (version != nullptr && version->major_version >= 2) {
        inputOpcode_ = extension->major_opcode;
        x11_.addEventHandler([this](const xcb_generic_event_t& event) { handle(event); });
    }
    std::free(version);
    x11_.flush();
}

X11EventMonitors::~X11EventMonitors() {
    if (!handlers_.empty()) {
        select(false);
    }
}

std::optional<EventMonitors::Token> X11EventMonitors::addGlobalMonitor(Handler handler) {
    if (!inputOpcode_) {
        return std::nullopt;
    }
    if (handlers_.empty()) {
        select(true);
    }
    return handlers_.add(std::move(handler));
}

void X11EventMonitors::removeMonitor(Token token) {
    if (handlers_.remove(token) && handlers_.empty()) {
        select(false);
    }
}

void X11EventMonitors::select(bool watching) {
    // The request reads the mask words directly behind the head, so mask must follow it. The 1 is
    // the number of words, and a word of 0 ends the selection.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           watching ? std::uint32_t{XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS} : 0U};
    xcb_input_xi_select_events(x11_.connection(), x11_.root(), 1, &mask.head);
    x11_.flush();
}

void X11EventMonitors::handle(const xcb_generic_event_t& event) {
    // The top bit only marks events made with SendEvent, so it is masked off before comparing.
    if ((event.response_type & 0x7F) != XCB_GE_GENERIC) {
        return;
    }
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    // Extensions share the generic event, so event_type means something only together with the
    // opcode.
    if (generic.extension != inputOpcode_ || generic.event_type != XCB_INPUT_RAW_BUTTON_PRESS) {
        return;
    }
    const auto& press = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
    // Left and right buttons only; the wheel's steps arrive as buttons 4 to 7.
    if (press.detail != 1 && press.detail != 3) {
        return;
    }
    handlers_.callAll();
}

} // namespace echomesh
