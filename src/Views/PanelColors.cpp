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
    return windowLightness < 0.5 ? Appearance::dark : Appearance::light;
}

Color ink(double opacity, Appearance appearance) {
    return (appearance == Appearance::dark ? white : black).withOpacity(opacity);
}

Color backdrop(Appearance appearance, Color behind) {
    if (appearance == Appearance::dark) {
        return over({0.16, 0.16, 0.17, 0.92}, behind);
    }
    return over(white.withOpacity(0.9), over({0.93, 0.93, 0.94, 0.92}, behind));
}

PanelColors panelColors(Appearance appearance) {
    const bool dark = appearance == Appearance::dark;
    // Lighter on a dark backdrop, darker under white text: each still reads.
    const Color darkBlueFill{0.0, 0.4, 0.86, 1};
    const Color lightBlueInk{0.35, 0.65, 1.0, 1};
    const Color lightCardGreen{0.33, 0.84, 0.42, 1};
    return {
        .primary = ink(0.85, appearance),
        .secondary = ink(0.55, appearance),
        .red = {1.0, 0.231, 0.188, 1},
        .welcomeTitle = ink(0.88, appearance),
        .welcomeBody = ink(0.55, appearance),
        // At 0.4 the footnote falls below 3:1 even on the light backdrop.
        .welcomeFootnote = ink(0.55, appearance),
        .welcomeTileTop = {0.306, 0.627, 1.0, 1},
        .welcomeTileBottom = {0.039, 0.435, 0.878, 1},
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
        // White on the green at 0.22 cannot be read: the badge is light, its text green.
        .clockBadgeFill = white.withOpacity(0.9),
        .clockBadgeText = titleGreen,
        .meterTrack = ink(0.06, appearance),
        .toolTipFill = dark ? Color{0.24, 0.24, 0.25, 1} : Color{0.98, 0.98, 0.98, 1},
        .toolTipStroke = ink(0.15, appearance),
        .toolTipText = ink(0.85, appearance),
        .accentFill = dark ? darkBlueFill : systemBlue,
        .accentInk = dark ? lightBlueInk : systemBlue,
        // The system orange as text on the light backdrop reads at about 2:1.
        .batteryLow = dark ? systemOrange : Color{0.72, 0.36, 0.0, 1},
    };
}

Color textOn(Color fill) {
    const Color nearBlack{0.1, 0.1, 0.1, 1};
    return contrastRatio(white, fill) >= contrastRatio(nearBlack, fill) ? white : nearBlack;
}

} // namespace echomesh
