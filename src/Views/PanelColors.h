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
// over it (`backdropFill` and `backdropLayer`). What lies behind a translucent window is the
// desktop's; `behind` stands for it.
Color backdrop(Appearance appearance, Color behind);

// Every colour of the panel by role, for one appearance. Where the light colours read well
// enough they are the panel's own; where a colour could not be read, it is one that can.
struct PanelColors {
    Color backdropFill;
    Color backdropLayer;

    Color primary;   // titles, names
    Color secondary; // status lines, details, section titles, the footer, header symbols
    Color red;       // the quit button under the pointer
    Color ink;       // full strength; the secondary button's fill and text, at its own opacities
    Color shadow;    // under the main button, at the button's own opacity
    Color hoverFill; // a row under the pointer
    Color iconFill;  // a device's icon circle, when not highlighted

    Color welcomeTitle;
    Color welcomeBody;
    Color welcomeFootnote;
    Color welcomeTileTop; // the icon tile's gradient, white symbol on it
    Color welcomeTileBottom;
    Color welcomeTileStroke;
    Color welcomeTileSymbol;
    Color welcomeGlow; // the tile's glow, in rings of their own opacities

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
    Color clockChipFill; // the clock member's chip
    Color clockChipText;
    Color clockBadgeFill;
    Color clockBadgeText;
    Color meterTrack;

    Color toolTipFill;
    Color toolTipStroke;
    Color toolTipText;

    Color accentFill; // pills, the highlighted icon, the main button, the switch, a volume's fill
    Color onAccent;   // text and symbols on the accent fill
    Color accentInk;  // on the backdrop: the check mark, the support link
    Color linkHoverFill;
    Color batteryLow;

    Color track; // a slider's and the switched-off switch's track
    Color knob;  // a slider's and the switch's knob
    Color knobPressed;
    Color knobStroke;
};
PanelColors panelColors(Appearance appearance);

// White text on a filled control, or near-black where white would not read.
Color textOn(Color fill);

} // namespace echomesh
