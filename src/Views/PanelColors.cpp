/*
 * Decides between light and dark appearance and derives the panel's colours from that choice. ink
 * supplies the black or white tones, and panelColors sets them beside fixed colours picked for
 * each appearance. backdrop uses the same two helpers as panelColors, so the surface it computes
 * is made of the very layers the panel is given. textOn stands apart and chooses by measured
 * contrast instead of by appearance.
 */
#include "Views/PanelColors.h"

#include "Views/AggregateCardModel.h"
#include "Views/Contrast.h"

namespace echomesh {

Appearance appearanceFor(std::optional<std::uint32_t> portalColorScheme, double windowLightness) {
    if (portalColorScheme == 1U) {
        return Appearance::dark;
    }
    if (portalColorScheme == 2U) {
        return Appearance::light;
    }
    // No portal value, 0 and numbers other than 1 and 2 all end here; a lightness of exactly 0.5
    // counts as light.
    return windowLightness < 0.5 ? Appearance::dark : Appearance::light;
}

Color ink(double opacity, Appearance appearance) {
    return (appearance == Appearance::dark ? white : black).withOpacity(opacity);
}

namespace {

Color backdropFillFor(Appearance appearance) {
    return appearance == Appearance::dark ? Color{0.16, 0.16, 0.17, 0.92}
                                          : Color{0.93, 0.93, 0.94, 0.92};
}

Color backdropLayerFor(Appearance appearance) {
    // In dark appearance the layer is fully transparent instead of absent. over then returns the
    // fill unchanged, so both appearances take the same path.
    return white.withOpacity(appearance == Appearance::dark ? 0 : 0.9);
}

} // namespace

Color backdrop(Appearance appearance, Color behind) {
    // The order matters, from the back forward: the fill goes over what lies behind, then the
    // white layer over that result. In light appearance an opaque colour behind keeps 0.08 * 0.1,
    // or 0.8 %, of its weight.
    return over(backdropLayerFor(appearance), over(backdropFillFor(appearance), behind));
}

// The set is built anew from the appearance on each call, so one obtained earlier does not follow
// a later change of appearance.
PanelColors panelColors(Appearance appearance) {
    const bool dark = appearance == Appearance::dark;
    // Lighter on a dark backdrop, darker under white text: each still reads.
    const Color darkBlueFill{0.0, 0.4, 0.86, 1};
    const Color lightBlueInk{0.45, 0.72, 1.0, 1};
    const Color lightCardGreen{0.33, 0.84, 0.42, 1};
    // Named apart because linkHoverFill is the same colour at a low opacity: the tint under a link
    // follows the link's own ink.
    const auto accentInk = dark ? lightBlueInk : systemBlue;
    // Designated initialisers have to keep the order in which PanelColors declares its fields. A
    // field left out still compiles and takes its default, so a new role needs a line here too.
    return {
        .backdropFill = backdropFillFor(appearance),
        .backdropLayer = backdropLayerFor(appearance),
        .primary = ink(0.85, appearance),
        // In dark appearance a little stronger, so that it reads on a row under the pointer.
        .secondary = ink(dark ? 0.6 : 0.55, appearance),
        .red = {1.0, 0.231, 0.188, 1},
        .ink = ink(1, appearance),
        .shadow = black,
        .hoverFill = ink(dark ? 0.06 : 0.1, appearance),
        .iconFill = ink(0.15, appearance),
        .welcomeTitle = ink(0.88, appearance),
        .welcomeBody = ink(0.55, appearance),
        // At 0.4 the footnote falls below 3:1 even on the light backdrop.
        .welcomeFootnote = ink(0.55, appearance),
        .welcomeTileTop = {0.306, 0.627, 1.0, 1},
        .welcomeTileBottom = {0.039, 0.435, 0.878, 1},
        .welcomeTileStroke = white.withOpacity(0.3),
        .welcomeTileSymbol = white,
        .welcomeGlow = systemBlue,
        .bannerBody = ink(0.65, appearance),
        .cardFillTop = cardGreen.withOpacity(0.08),
        .cardFillBottom = cardGreen.withOpacity(0.04),
        .cardStroke = cardGreen.withOpacity(0.22),
        .cardTitle = dark ? lightCardGreen : titleGreen,
        .cardDetail = ink(dark ? 0.6 : 0.5, appearance),
        .chipFill = dark ? white.withOpacity(0.1) : white,
        .chipStroke = ink(0.1, appearance),
        .chipText = ink(0.75, appearance),
        .chipSymbol = ink(0.7, appearance),
        .clockChipFill = dark ? titleGreen : cardGreen,
        .clockChipText = white,
        // White on the green at 0.22 cannot be read: the badge is light, its text green.
        .clockBadgeFill = white.withOpacity(0.9),
        .clockBadgeText = titleGreen,
        .meterTrack = ink(0.06, appearance),
        .toolTipFill = dark ? Color{0.24, 0.24, 0.25, 1} : Color{0.98, 0.98, 0.98, 1},
        .toolTipStroke = ink(0.15, appearance),
        .toolTipText = ink(0.85, appearance),
        .accentFill = dark ? darkBlueFill : systemBlue,
        .onAccent = white,
        .accentInk = accentInk,
        .linkHoverFill = accentInk.withOpacity(dark ? 0.06 : 0.12),
        // The system orange as text on the light backdrop reads at about 2:1.
        .batteryLow = dark ? systemOrange : Color{0.72, 0.36, 0.0, 1},
        .track = ink(0.35, appearance),
        .knob = white,
        .knobPressed = {0.94, 0.94, 0.95, 1},
        .knobStroke = black.withOpacity(0.3),
    };
}

Color textOn(Color fill) {
    const Color nearBlack{0.1, 0.1, 0.1, 1};
    // Both ratios are measured and the larger wins, a tie going to white. On a white fill, white
    // gives 1 and near-black about 17. The fill's opacity plays no part, so a translucent fill
    // should be blended with its backdrop first.
    return contrastRatio(white, fill) >= contrastRatio(nearBlack, fill) ? white : nearBlack;
}

} // namespace echomesh
