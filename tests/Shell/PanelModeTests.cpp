/*
 * Runs PanelModeChoice::choose over a table of made-up sessions and checks the mode, the
 * explanation and whether Qt has to run on X11. A few base sessions are built first, and the rows
 * vary them through copies. Together the rows fix the precedence: a session without Wayland is X11
 * whatever is requested, an explicit request comes before the desktop's name, and a request that
 * cannot be met falls back with the reason in the explanation.
 */
#include "Shell/PanelMode.h"

#include <gtest/gtest.h>

namespace echomesh {
namespace {

TEST(PanelModeChoice, FromWhatTheSessionOffers) {
    PanelSession x11;
    x11.x11Display = true;
    PanelSession sway;
    sway.wayland = sway.x11Display = sway.swaySocket = true;
    // Offered by the compositor and built into the program are separate facts. This session has
    // only the first, so it gets swayWindow; the copy below has both and gets layerShell.
    sway.layerShellOffered = true;
    auto swayWithLayerShell = sway;
    swayWithLayerShell.layerShellBuilt = true;
    PanelSession gnome;
    gnome.wayland = gnome.x11Display = true;
    // Takes the session by value, so a row changes its own copy and the base sessions stay as they
    // are for later rows.
    const auto asking = [](PanelSession session, std::string requested) {
        session.requested = std::move(requested);
        return session;
    };
    auto gnomeOnXcb = gnome;
    // No request is set here: the Qt platform alone has to lead to xwaylandBackdrop.
    gnomeOnXcb.qtPlatform = "xcb";
    auto gnomeWithoutXWayland = gnome;
    gnomeWithoutXWayland.x11Display = false;
    const auto on = [](PanelSession session, std::string desktop) {
        session.desktop = std::move(desktop);
        return session;
    };
    struct Case {
        const char* name;
        PanelSession session;
        PanelMode mode;
        // A fragment to be found somewhere in the explanation, so the rest of the wording may
        // change without touching the table.
        const char* explanationHas;
    };
    const Case cases[] = {
        {"X11 session", x11, PanelMode::x11, "X11"},
        {"X11 session, whatever is asked", asking(x11, "layer-shell"), PanelMode::x11, "X11"},
        {"sway without LayerShellQt in the build", sway, PanelMode::swayWindow, "sway's IPC"},
        {"sway with it", swayWithLayerShell, PanelMode::layerShell, "layer-shell surface"},
        {"window asked for on sway", asking(swayWithLayerShell, "window"), PanelMode::swayWindow,
         "sway"},
        {"GNOME", gnome, PanelMode::focusWindow, "loses the focus"},
        {"GNOME, layer-shell asked for", asking(gnome, "layer-shell"), PanelMode::focusWindow,
         "no LayerShellQt"},
        {"built with it, on a compositor without it",
         [&] {
             // The build has it but layerShellOffered stays unset, so the explanation must blame
             // the compositor and not the build, as in the row before.
             auto session = asking(gnome, "layer-shell");
             session.layerShellBuilt = true;
             return session;
         }(),
         PanelMode::focusWindow, "does not offer it"},
        {"X11 asked for on GNOME", asking(gnome, "x11"), PanelMode::xwaylandBackdrop, "XWayland"},
        {"Qt sent to XWayland by hand", gnomeOnXcb, PanelMode::xwaylandBackdrop, "XWayland"},
        {"X11 asked for, no XWayland", asking(gnomeWithoutXWayland, "x11"), PanelMode::focusWindow,
         "DISPLAY is not set"},
        {"an unknown request", asking(sway, "popup"), PanelMode::swayWindow,
         "ECHOMESH_PANEL=popup is none of"},
        {"auto", asking(gnome, "auto"), PanelMode::focusWindow, "loses the focus"},
        // Where the desktop places no Wayland window by its icon, XWayland does.
        {"GNOME by name", on(gnome, "GNOME"), PanelMode::xwaylandBackdrop, "XWayland"},
        {"Ubuntu's GNOME", on(gnome, "ubuntu:GNOME"), PanelMode::xwaylandBackdrop, "XWayland"},
        {"Plasma", on(gnome, "KDE"), PanelMode::xwaylandBackdrop, "XWayland"},
        {"Plasma, an unknown request", asking(on(gnome, "KDE"), "popup"),
         PanelMode::xwaylandBackdrop, "ECHOMESH_PANEL=popup is none of"},
        {"Plasma, a window asked for", asking(on(gnome, "KDE"), "window"), PanelMode::focusWindow,
         "loses the focus"},
        {"GNOME without XWayland", on(gnomeWithoutXWayland, "GNOME"), PanelMode::focusWindow,
         "loses the focus"},
        {"a name that only contains one", on(gnome, "GNOME-Flashback-ish:KDEish"),
         PanelMode::focusWindow, "loses the focus"},
    };
    for (const auto& testCase : cases) {
        const auto choice = PanelModeChoice::choose(testCase.session);
        EXPECT_EQ(choice.mode, testCase.mode) << testCase.name;
        // Expected to be false for PanelMode::x11 too; only the backdrop through XWayland asks for
        // the platform to be changed.
        EXPECT_EQ(choice.needsX11Platform(), testCase.mode == PanelMode::xwaylandBackdrop)
            << testCase.name;
        EXPECT_NE(choice.explanation.find(testCase.explanationHas), std::string::npos)
            << testCase.name << ": " << choice.explanation;
    }
}

} // namespace
} // namespace echomesh
