#pragma once

#include "Views/Color.h"
#include "Views/PanelColors.h"

#include <array>

namespace echomesh {

enum class BannerTone { info, success, warn, error };
inline constexpr std::array<BannerTone, 4> allBannerTones = {BannerTone::info, BannerTone::success,
                                                             BannerTone::warn, BannerTone::error};

struct BannerColors {
    Color bg;
    Color stroke;
    Color titleColor;

    friend constexpr bool operator==(const BannerColors&, const BannerColors&) = default;
};

// The tone's colours. The tint is the same in both appearances; the title colour, dark for a
// light backdrop, is a light one in dark appearance, where the dark one could not be read.
BannerColors colors(BannerTone tone, Appearance appearance = Appearance::light);

// The look of a banner's button: filled with the tone's title colour when primary, its text
// white or, on a light fill, dark; a faint chip of the appearance's ink otherwise; dimmed while
// pressed.
struct BannerButtonLook {
    static constexpr double fontSize = 11.5;
    static constexpr double horizontalPadding = 10;
    static constexpr double verticalPadding = 5;
    static constexpr double cornerRadius = 6;
    Color background;
    Color text;
    double opacity = 1;
};
BannerButtonLook bannerButtonLook(bool primary, Color titleColor, bool pressed,
                                  Appearance appearance = Appearance::light);

// The main call to action's look. The platform's own colours stay named, for the toolkit to
// fill in: its standard blue, and its secondary label colour at an opacity.
struct PrimaryButtonLook {
    enum class Fill { standardBlue, secondaryLabel };
    static constexpr double fontSize = 13;
    static constexpr double horizontalPadding = 16;
    static constexpr double verticalPadding = 7;
    static constexpr double cornerRadius = 7;
    static constexpr double pressAnimationSeconds = 0.12;
    Fill background = Fill::standardBlue;
    double backgroundOpacity = 1;
    // White, or the secondary label colour at `textOpacity`.
    bool whiteText = true;
    double textOpacity = 1;
    double shadowOpacity = 0.1;
    double opacity = 1;
};
PrimaryButtonLook primaryButtonLook(bool disabled, bool pressed);

} // namespace echomesh
