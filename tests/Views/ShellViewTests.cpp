/*
 * Checks where the panel opens beside the tray icon, and the title that the icon carries.
 * Placement lines up the right edges of panel and icon, keeps a gap of 4 to the icon or bar, and
 * holds a margin of 6 to the limits of the visible area. Coordinates grow downward, so a panel
 * under a top bar has a larger y than the icon. The title tests cover the shown text and the
 * separate name for accessibility.
 */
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
    // 700 - 320 gives 380. In the last case the right limit is 800 - 790 - 6 = 4, which is less
    // than the left limit of 6, so the left limit must be applied last.
    for (const auto& [iconRightEdge, width, x] : std::vector<Case>{
             {700, 320, 380},
             {900, 320, 474}, // 800 - 320 - 6
             {200, 320, 6},   // not -120
             {700, 790, 6},   // wider than the screen less both margins: the left limit wins
         }) {
        // The icon is 20 wide, so it ends at the given right edge. Its bottom at 24 plus the gap
        // of 4 gives the y of 28.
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
    // The right edge is 1224 - 320 = 904, and the top is 776 - 4 - 400 = 372.
    EXPECT_EQ(PanelPlacement::frame(icon, {320, 400}, visible),
              (Rect{{904, 372}, {320, 400}})); // bottom edge 4 above the icon's top
}

TEST(PanelPlacement, ThePanelNeverPassesTheScreensEdges) {
    // An 800 px screen with a 27 px bar at the top, and one with the bar at the bottom.
    const Rect underTopBar{{0, 27}, {1280, 773}};
    const Rect overBottomBar{{0, 0}, {1280, 773}};
    struct Case {
        const char* name;
        Rect anchor;
        Rect visible;
        double height;
        Rect frame;
    };
    // An anchor with a size is an icon, and the gap starts at its edge: 26 + 4 = 30. A point
    // inside a bar has no edge of its own, so the bar's is used: 27 + 4 = 31. A point away from
    // the bars opens downward in the upper half and upward in the lower, then is moved: 384 + 600
    // passes the bottom, so y becomes 800 - 6 - 600 = 194, and 420 - 4 - 600 is negative, so y
    // becomes 27 + 6 = 33.
    const Case cases[] = {
        {"fits under a top tray", {{1200, 0}, {24, 27}}, underTopBar, 500, {{904, 31}, {320, 500}}},
        {"taller than the work area: held to it less the gap and the margin",
         {{1200, 0}, {24, 27}},
         underTopBar,
         817,
         {{904, 31}, {320, 763}}},
        {"over a bottom tray, held as well",
         {{1200, 773}, {24, 27}},
         overBottomBar,
         900,
         {{904, 6}, {320, 763}}},
        {"an icon ending short of a top bar's edge: 4 px under the icon",
         {{1200, 0}, {24, 26}},
         underTopBar,
         500,
         {{904, 30}, {320, 500}}},
        {"an icon starting short of a bottom bar's edge: 4 px over the icon",
         {{1200, 774}, {24, 26}},
         overBottomBar,
         500,
         {{904, 270}, {320, 500}}},
        {"from a click point on a top bar: off the bar's edge",
         {{1200, 10}, {0, 0}},
         underTopBar,
         500,
         {{880, 31}, {320, 500}}},
        {"from a click point on a bottom bar: off the bar's edge",
         {{1200, 790}, {0, 0}},
         overBottomBar,
         500,
         {{880, 269}, {320, 500}}},
        {"from a pointer low in the upper half: moved up onto the screen",
         {{700, 380}, {0, 0}},
         underTopBar,
         600,
         {{380, 194}, {320, 600}}},
        {"from a pointer high in the lower half: moved down onto the screen",
         {{700, 420}, {0, 0}},
         underTopBar,
         600,
         {{380, 33}, {320, 600}}},
    };
    for (const auto& testCase : cases) {
        const auto frame =
            PanelPlacement::frame(testCase.anchor, {320, testCase.height}, testCase.visible);
        EXPECT_EQ(frame, testCase.frame) << testCase.name;
        // These two hold for all cases whatever frame a row expects, so a wrong expectation cannot
        // hide a panel that leaves the visible area.
        EXPECT_GE(frame.minY(), testCase.visible.minY()) << testCase.name;
        EXPECT_LE(frame.maxY(), testCase.visible.maxY()) << testCase.name;
    }
    // 773 less the gap of 4 and the margin of 6.
    EXPECT_EQ(PanelPlacement::maximumHeight(underTopBar), 763);
}

TEST(StatusTitle, PlainOrWithTheMark) {
    EXPECT_EQ(StatusTitle::forSharing(false), (StatusTitle{"EMX", false}));
    // The mark belongs to the shown title only; the accessible name says the same in words.
    EXPECT_EQ(StatusTitle::forSharing(true), (StatusTitle{"EMX \xE2\x97\x8F", true}));
    EXPECT_EQ(StatusTitle::forSharing(true).accessibleName(), "Echomesh \u2014 sharing on");
    EXPECT_EQ(StatusTitle::forSharing(false).accessibleName(), "Echomesh \u2014 sharing off");
}

} // namespace
} // namespace echomesh
