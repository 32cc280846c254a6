#pragma once

#include "Views/Color.h"

#include <cstdint>
#include <optional>

namespace echomesh {

// Light or dark, as the desktop asks.
enum class Appearance { light, dark };

// The desktop portal's `color-scheme` (1 prefers dark, 2 prefers light, 0 has no preference)
// decides where it says something; otherwise the toolkit palette's window lightness does.
Appearance appearanceFor(std::optional<std::uint32_t> portalColorScheme, double windowLightness);

// The panel's colours were written for a light backdrop, as black at some opacity: in dark
// appearance they are white at the same opacity.
Color ink(double opacity, Appearance appearance);

// The backdrop: the window colour, translucent, and in light appearance a white layer at 0.9
// over it. What lies behind a translucent window is the desktop's; `behind` stands for it.
Color backdrop(Appearance appearance, Color behind);

// Every colour of the panel by role, for one appearance. Where the light colours read well
// enough they are the panel's own; where a colour could not be read, it is one that can.
struct PanelColors {
    Color primary;   // titles, names
    Color secondary; // status lines, details, section titles, the footer, header symbols
    Color red;       // the quit button under the pointer

    Color welcomeTitle;
    Color welcomeBody;
    Color welcomeFootnote;
    Color welcomeTileTop; // the icon tile's gradient, white symbol on it
    Color welcomeTileBottom;

    Color bannerBody;

    Color cardFillTop; // the active mix's card: a green tint over the backdrop
    Color cardFillBottom;
    Color cardStroke;
    Color cardTitle;
    Color cardDetail;
    Color chipFill;
    Color chipStroke;
    Color chipText;
    Color chipSymbol;
    Color clockChipFill; // the clock member's chip: white text and symbol on it
    Color clockBadgeFill;
    Color clockBadgeText;
    Color meterTrack;

    Color toolTipFill;
    Color toolTipStroke;
    Color toolTipText;

    Color accentFill; // under white text: pills, the highlighted icon, the main button, the switch
    Color accentInk;  // on the backdrop: the check mark, the slider's track
    Color batteryLow;
};
PanelColors panelColors(Appearance appearance);

// White text on a filled control, or near-black where white would not read.
Color textOn(Color fill);

} // namespace echomesh
