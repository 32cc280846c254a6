#include "Views/PanelPlacement.h"
#include "Views/StatusTitle.h"

#include <gtest/gtest.h>

namespace echomesh {
namespace {

TEST(PanelPlacement, RightEdgesAlignWithinTheScreenMargins) {
    const Rect visible{{0, 24}, {800, 576}};
    struct Case {
        double iconRightEdge;
        double width;
        double x;
    };
    for (const auto& [iconRightEdge, width, x] : std::vector<Case>{
             {700, 320, 380},
             {900, 320, 474}, // 800 - 320 - 6
             {200, 320, 6},   // not -120
             {700, 790, 6},   // wider than the screen less both margins: the left limit wins
         }) {
        const Rect icon{{iconRightEdge - 20, 0}, {20, 24}};
        const auto frame = PanelPlacement::frame(icon, {width, 520}, visible);
        EXPECT_EQ(frame.origin.x, x) << iconRightEdge << " " << width;
        EXPECT_EQ(frame.origin.y, 28);
        EXPECT_EQ(frame.size, (Size{width, 520}));
    }
    // Without a screen, nothing limits it.
    EXPECT_EQ(PanelPlacement::frame({{180, 0}, {20, 24}}, {320, 520}, std::nullopt).origin,
              (Point{-120, 28}));
}

TEST(PanelPlacement, ATrayAtTheBottomPutsThePanelAboveTheIcon) {
    const Rect visible{{0, 0}, {1280, 776}};
    const Rect icon{{1200, 776}, {24, 24}};
    EXPECT_EQ(PanelPlacement::frame(icon, {320, 400}, visible),
              (Rect{{904, 372}, {320, 400}})); // bottom edge 4 above the icon's top
    // A panel taller than the room above is not clamped either.
    EXPECT_EQ(PanelPlacement::frame(icon, {320, 900}, visible).origin.y, -128);
}

TEST(StatusTitle, PlainOrGreenWithTheMark) {
    EXPECT_EQ(StatusTitle::forSharing(false), (StatusTitle{"EMX", std::nullopt}));
    EXPECT_EQ(StatusTitle::forSharing(true), (StatusTitle{"EMX \xE2\x97\x8F", systemGreen}));
}

} // namespace
} // namespace echomesh
