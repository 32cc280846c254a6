/*
 * Picks how the panel is shown from the facts in a PanelSession, and words the choice for the log.
 * choose() tests its cases in order of precedence: a session without Wayland, a demand for X11, a
 * layer-shell request that cannot be met, a plain window, and last the automatic choice. Results
 * are built by chosen(), which joins the mode's description with an optional note on why a request
 * was not followed.
 */
#include "Shell/PanelMode.h"

#include "Runtime/Translation.h"
#include "Shell/DesktopNames.h"

namespace echomesh {

namespace {

// The switch has no default, so a compiler can warn when a new mode lacks a text; the empty string
// is left for values outside the enumeration.
std::string describe(PanelMode mode) {
    switch (mode) {
    case PanelMode::x11:
        return translated("PanelMode", "panel: under the tray icon (X11)");
    case PanelMode::layerShell:
        return translated("PanelMode", "panel: a layer-shell surface where the tray was clicked");
    case PanelMode::focusWindow:
        return translated("PanelMode", "panel: a window where the compositor puts it, closed "
                                       "when it loses the focus");
    case PanelMode::swayWindow:
        return translated("PanelMode", "panel: a floating window next to the tray, placed "
                                       "through sway's IPC");
    case PanelMode::xwaylandBackdrop:
        return translated("PanelMode", "panel: under the tray icon through XWayland, closed by a "
                                       "click anywhere else");
    }
    return {};
}

PanelModeChoice chosen(PanelMode mode, const std::string& note = {}) {
    PanelModeChoice choice;
    choice.mode = mode;
    choice.explanation = describe(mode);
    if (!note.empty()) {
        choice.explanation += " (" + note + ")";
    }
    return choice;
}

// GNOME lets no Wayland client place a window, and Plasma tells no Wayland client where its
// panels are; on both, XWayland's work area and positions put the panel by the icon, as on X11.
bool placesByXWayland(const PanelSession& session) {
    return session.x11Display &&
           (desktopsInclude(session.desktop, "GNOME") || desktopsInclude(session.desktop, "KDE"));
}

PanelModeChoice automatic(const PanelSession& session, const std::string& note = {}) {
    // Both are needed: the program must contain the support and the compositor must offer the
    // protocol. Otherwise a window is used, and sway's socket decides whether it can be placed
    // next to the tray.
    if (session.layerShellBuilt && session.layerShellOffered) {
        return chosen(PanelMode::layerShell, note);
    }
    return chosen(session.swaySocket ? PanelMode::swayWindow : PanelMode::focusWindow, note);
}

} // namespace

PanelModeChoice PanelModeChoice::choose(const PanelSession& session) {
    const auto& requested = session.requested;
    // The comparison is exact, so "X11" is unknown. An unknown value is handled like "auto", with
    // a note that names it.
    const bool known = requested.empty() || requested == "auto" || requested == "layer-shell" ||
                       requested == "window" || requested == "x11";
    const auto unknown =
        known ? std::string{}
              : filledIn(translated("PanelMode", "ECHOMESH_PANEL=%1 is none of auto, "
                                                 "layer-shell, window and x11"),
                         {requested});
    // Outside Wayland there is one mode only; a known request such as "layer-shell" has no effect
    // here and leaves no note.
    if (!session.wayland) {
        return chosen(PanelMode::x11, unknown);
    }
    // Qt sent to XWayland by the user: the X11 panel, which needs the backdrop here.
    if (session.qtPlatform.rfind("xcb", 0) == 0 || requested == "x11") {
        if (session.x11Display) {
            return chosen(PanelMode::xwaylandBackdrop);
        }
        return automatic(session,
                         translated("PanelMode", "X11 was asked for, but there is no XWayland: "
                                                 "DISPLAY is not set"));
    }
    // The build is tested before the compositor, so when both lack layer-shell the note names the
    // build.
    if (requested == "layer-shell" && !session.layerShellBuilt) {
        return automatic(session,
                         translated("PanelMode", "layer-shell was asked for, but this build of "
                                                 "Echomesh has no LayerShellQt"));
    }
    if (requested == "layer-shell" && !session.layerShellOffered) {
        return automatic(session, translated("PanelMode", "layer-shell was asked for, but the "
                                                          "compositor does not offer it"));
    }
    // An explicit window skips both layer-shell and XWayland, even on GNOME and Plasma.
    if (requested == "window") {
        return chosen(session.swaySocket ? PanelMode::swayWindow : PanelMode::focusWindow);
    }
    // A layer-shell request that gets this far can be met and must not be overridden. On Plasma
    // with DISPLAY set and layer-shell available, "auto" gives the XWayland panel while
    // "layer-shell" gives the overlay.
    if (requested != "layer-shell" && placesByXWayland(session)) {
        return chosen(PanelMode::xwaylandBackdrop, unknown);
    }
    return automatic(session, unknown);
}

} // namespace echomesh
