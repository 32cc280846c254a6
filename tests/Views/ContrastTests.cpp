/*
 * Checks that the panel's texts and symbols stand out enough from what lies behind them, in the
 * light and the dark appearance. The first tests fix the tools: the contrast ratio, the blending
 * of translucent colours and the choice of appearance. everyText then lists each role with its
 * colour and the layers beneath it, and the sweep flattens those layers from the backdrop up
 * before it measures. A text or layer that is added to the panel is measured only once it is also
 * entered in everyText. The last test pins light colours, so that tuning the dark ones cannot
 * shift them.
 */
#include "Views/BannerStyle.h"
#include "Views/Contrast.h"
#include "Views/PanelColors.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace echomesh {
namespace {

TEST(Contrast, MeasuresAsTheWebsGuidelinesDo) {
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance, so it runs from 1 for
    // equal colours to 1.05 / 0.05 = 21.
    EXPECT_NEAR(contrastRatio(black, white), 21, 1e-9);
    EXPECT_NEAR(contrastRatio(white, white), 1, 1e-9);
    // This grey has a luminance of about 0.185, and 1.05 / 0.235 is about 4.47, which the
    // tolerance of 0.05 lets through.
    EXPECT_NEAR(contrastRatio({0.467, 0.467, 0.467, 1}, white), 4.5, 0.05);
    // Half of 0 plus half of 1 gives 0.5 per channel, and the result is opaque because the colour
    // beneath is. A fully transparent colour leaves the one beneath unchanged.
    EXPECT_EQ(over(black.withOpacity(0.5), white), (Color{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(over(white.withOpacity(0), black), black);
}

TEST(Appearance, ThePortalDecidesWhereItSpeaks) {
    // The brightness given as second argument contradicts the portal's value here and in the next
    // line, which proves that the portal wins.
    EXPECT_EQ(appearanceFor(1U, 0.9), Appearance::dark);
    EXPECT_EQ(appearanceFor(2U, 0.1), Appearance::light);
    // A portal value of 0 and a missing one both leave the choice to the brightness: 0.1 gives
    // dark, 0.9 gives light.
    EXPECT_EQ(appearanceFor(0U, 0.1), Appearance::dark);
    EXPECT_EQ(appearanceFor(std::nullopt, 0.9), Appearance::light);
    EXPECT_EQ(ink(0.55, Appearance::light), black.withOpacity(0.55));
    EXPECT_EQ(ink(0.55, Appearance::dark), white.withOpacity(0.55));
}

// One colour that has to be readable, and what is painted behind it. With no layers it sits
// straight on the panel's backdrop.
struct Text {
    std::string role;
    Color color;
    // Behind it, from the backdrop up.
    std::vector<Color> layers;
    // Symbols, and text of 18 px and more, need less.
    bool large = false;
};

std::vector<Text> everyText(Appearance appearance) {
    const auto panel = panelColors(appearance);
    // The top colour at half strength over the bottom one stands in for the tile's two colours as
    // a single flat layer.
    const Color tile = over(panel.welcomeTileTop.withOpacity(0.5), panel.welcomeTileBottom);
    const Color card = panel.cardFillTop;
    std::vector<Text> texts = {
        {"primary", panel.primary, {}},
        {"secondary", panel.secondary, {}},
        {"quit under the pointer", panel.red, {}, true},
        {"welcome title", panel.welcomeTitle, {}},
        {"welcome body", panel.welcomeBody, {}},
        {"welcome footnote", panel.welcomeFootnote, {}},
        {"welcome tile symbol", panel.welcomeTileSymbol, {tile}, true},
        {"main button", panel.onAccent, {panel.accentFill}},
        {"pill", panel.onAccent, {panel.accentFill}},
        {"highlighted icon", panel.onAccent, {panel.accentFill}, true},
        {"device icon", panel.primary, {panel.iconFill}, true},
        {"name under the pointer", panel.primary, {panel.hoverFill}},
        {"detail under the pointer", panel.secondary, {panel.hoverFill}},
        {"check mark", panel.accentInk, {}, true},
        {"support link under the pointer", panel.accentInk, {panel.linkHoverFill}},
        {"battery low", panel.batteryLow, {}},
        {"tooltip", panel.toolTipText, {panel.toolTipFill}},
        {"card title", panel.cardTitle, {card}},
        {"card detail", panel.cardDetail, {card}},
        {"chip name", panel.chipText, {card, panel.chipFill}},
        {"chip symbol", panel.chipSymbol, {card, panel.chipFill}, true},
        {"clock chip name", panel.clockChipText, {card, panel.clockChipFill}},
        {"clock badge", panel.clockBadgeText, {card, panel.clockChipFill, panel.clockBadgeFill}},
    };
    // Going through allBannerTones means that a tone added there is measured without a new entry
    // here. A tone appears in failure messages as its enum number.
    for (const auto tone : allBannerTones) {
        const auto banner = colors(tone, appearance);
        const auto name = "banner " + std::to_string(static_cast<int>(tone));
        const auto primary = bannerButtonLook(true, banner.titleColor, false, appearance);
        const auto secondary = bannerButtonLook(false, banner.titleColor, false, appearance);
        texts.push_back({name + " title", banner.titleColor, {banner.bg}});
        texts.push_back({name + " symbol", banner.titleColor, {banner.bg}, true});
        texts.push_back({name + " body", panel.bannerBody, {banner.bg}});
        // The button's background comes after the banner's, since layers are painted in list order
        // and a translucent button lets the banner show through.
        texts.push_back({name + " primary button", primary.text, {banner.bg, primary.background}});
        texts.push_back(
            {name + " secondary button", secondary.text, {banner.bg, secondary.background}});
    }
    return texts;
}

// Whatever the desktop shows through the translucent panel, black or white.
TEST(Contrast, EveryTextReadsInBothAppearances) {
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        const bool dark = appearance == Appearance::dark;
        for (const auto behind : {black, white}) {
            for (const auto& text : everyText(appearance)) {
                // The background starts afresh for each text, otherwise the layers of one entry
                // would lie under the next.
                auto background = backdrop(appearance, behind);
                for (const auto& layer : text.layers) {
                    background = over(layer, background);
                }
                // A text colour may itself be translucent, so it is blended onto its background
                // first and the ratio compares the colours as they appear.
                const auto ratio = contrastRatio(over(text.color, background), background);
                // Only small text in the dark appearance is held to 4.5. Large text there, and
                // everything in the light appearance, has to reach 3.
                const double least = dark && !text.large ? 4.5 : 3.0;
                EXPECT_GE(ratio, least) << (dark ? "dark " : "light ") << text.role
                                        << (behind == black ? " over black" : " over white");
            }
        }
    }
}

TEST(Contrast, TheLightAppearanceKeepsThePanelsOwnColours) {
    const auto light = panelColors(Appearance::light);
    EXPECT_EQ(light.secondary, black.withOpacity(0.55));
    EXPECT_EQ(light.bannerBody, black.withOpacity(0.65));
    EXPECT_EQ(light.cardDetail, black.withOpacity(0.5));
    EXPECT_EQ(light.accentFill, systemBlue);
    EXPECT_EQ(colors(BannerTone::error, Appearance::light).titleColor,
              (Color{0.604, 0.169, 0.114, 1}));
    // The tint is the tone's in both; only the title colour changes.
    EXPECT_EQ(colors(BannerTone::warn, Appearance::dark).bg,
              colors(BannerTone::warn, Appearance::light).bg);
}

} // namespace
} // namespace echomesh
