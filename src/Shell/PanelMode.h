#pragma once

#include <string>

namespace echomesh {

// How the panel is shown, chosen once at start from what the session offers.
enum class PanelMode {
    // An X11 session: a window placed under the icon that never takes the focus, closed by a
    // click anywhere else as the X server reports it.
    x11,
    // Wayland with layer-shell: an overlay surface anchored where the user clicked, above a
    // transparent surface that catches a click anywhere else.
    layerShell,
    // Wayland without it: a window that takes the focus when shown and closes when it loses
    // it, placed where the compositor puts it.
    focusWindow,
    // As `focusWindow`, made floating and moved next to the tray through sway's IPC.
    swayWindow,
    // On Wayland, on GNOME and Plasma or on request: the X11 panel through XWayland, above a
    // transparent full-screen window that catches a click on any Wayland window, which XWayland
    // never hears of.
    xwaylandBackdrop,
};

// What the session offers, read from the environment and the compositor at start.
struct PanelSession {
    // WAYLAND_DISPLAY is set.
    bool wayland = false;
    // DISPLAY is set: an X server, or XWayland.
    bool x11Display = false;
    // QT_QPA_PLATFORM, as the user set it.
    std::string qtPlatform;
    // XDG_CURRENT_DESKTOP: the desktops the session belongs to, separated by colons.
    std::string desktop;
    // SWAYSOCK is set.
    bool swaySocket = false;
    // The program was built with LayerShellQt.
    bool layerShellBuilt = false;
    // The compositor announces zwlr_layer_shell_v1.
    bool layerShellOffered = false;
    // ECHOMESH_PANEL: "auto" (or empty), "layer-shell", "window" or "x11".
    std::string requested;
};

struct PanelModeChoice {
    PanelMode mode = PanelMode::x11;
    // For the log, in the user's language: which mode, and why.
    std::string explanation;

    // Qt must run on X11 (XWayland) for this mode although the session is Wayland.
    bool needsX11Platform() const { return mode == PanelMode::xwaylandBackdrop; }

    static PanelModeChoice choose(const PanelSession& session);
};

} // namespace echomesh
