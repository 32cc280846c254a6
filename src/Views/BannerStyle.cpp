/*
 * Chooses colours and opacities for banners and buttons from tone, appearance and button state. A
 * banner's title colour from colors is meant to be passed on to bannerButtonLook, which fills the
 * primary button with it. The functions are pure, so equal arguments give equal looks.
 */
#include "Views/BannerStyle.h"

namespace echomesh {

namespace {

// Background and stroke are one base colour at two opacities; the title colour is passed through
// unchanged.
constexpr BannerColors toneColors(Color base, double bgOpacity, double strokeOpacity, Color title) {
    return {base.withOpacity(bgOpacity), base.withOpacity(strokeOpacity), title};
}

} // namespace

BannerColors colors(BannerTone tone, Appearance appearance) {
    const bool dark = appearance == Appearance::dark;
    switch (tone) {
    case BannerTone::info:
        return toneColors({0, 0.478, 1.0, 1}, 0.08, 0.18,
                          dark ? Color{0.45, 0.7, 1.0, 1} : Color{0, 0.314, 0.722, 1});
    case BannerTone::success:
        return toneColors({0.098, 0.639, 0.165, 1}, 0.08, 0.18,
                          dark ? Color{0.4, 0.85, 0.45, 1} : Color{0.075, 0.467, 0.165, 1});
    case BannerTone::warn:
        return toneColors({0.788, 0.478, 0.075, 1}, 0.10, 0.22,
                          dark ? Color{1.0, 0.75, 0.35, 1} : Color{0.541, 0.322, 0.031, 1});
    // Error leaves the switch for the return below, so every path through the function yields
    // colours.
    case BannerTone::error:
        break;
    }
    return toneColors({0.788, 0.239, 0.169, 1}, 0.08, 0.22,
                      dark ? Color{1.0, 0.55, 0.5, 1} : Color{0.604, 0.169, 0.114, 1});
}

BannerButtonLook bannerButtonLook(bool primary, Color titleColor, bool pressed,
                                  Appearance appearance) {
    return {primary ? titleColor : ink(0.06, appearance),
            primary ? textOn(titleColor) : ink(0.78, appearance), pressed ? 0.8 : 1.0};
}

// Starts from the struct's defaults, the enabled look, and overrides just what differs when
// disabled.
PrimaryButtonLook primaryButtonLook(bool disabled, bool pressed) {
    PrimaryButtonLook look;
    if (disabled) {
        look.background = PrimaryButtonLook::Fill::secondaryLabel;
        look.backgroundOpacity = 0.1;
        look.whiteText = false;
        look.textOpacity = 0.5;
        look.shadowOpacity = 0;
    }
    // Disabled wins over pressed: a press on a disabled button does not dim it further.
    look.opacity = pressed && !disabled ? 0.9 : 1.0;
    return look;
}

} // namespace echomesh
