/*
 * Checks how the point to open the panel from is found when hosts report clicks in different ways.
 * A click may be global, relative to the bar or in device pixels, and resolve has to tell which by
 * where it lands. If the click is of no use the pointer is taken, and failing that a corner beside
 * a bar. The result also carries the visible area of the screen it belongs to, which placement
 * needs for its limits.
 */
#include "Views/TrayAnchor.h"

#include <gtest/gtest.h>

namespace echomesh {
namespace {

// 1920×1080 screens with a 30 px bar along one edge.
ScreenArea withBar(Point origin, const char* edge, double hostScale = 1) {
    const Rect frame{origin, {1920, 1080}};
    // With any other word for the edge the visible area stays equal to the frame, which is how a
    // screen without a known bar looks.
    Rect visible = frame;
    const std::string where = edge;
    if (where == "top") {
        visible = {{origin.x, origin.y + 30}, {1920, 1050}};
    } else if (where == "bottom") {
        visible = {origin, {1920, 1050}};
    } else if (where == "left") {
        visible = {{origin.x + 30, origin.y}, {1890, 1080}};
    } else if (where == "right") {
        visible = {origin, {1890, 1080}};
    }
    return {frame, visible, hostScale};
}

TEST(TrayAnchor, TheClickPointTheBestTheHostTells) {
    const auto top = withBar({0, 0}, "top");
    const auto bottom = withBar({0, 0}, "bottom");
    const auto left = withBar({0, 0}, "left");
    const auto right = withBar({0, 0}, "right");
    const auto bare = withBar({0, 0}, "none");
    // A second screen left of and above the primary one, its bar at the bottom.
    const auto upperLeft = withBar({-1920, -400}, "bottom");
    // The frame stays 1920 by 1080 here and only the host's scale is 2, so a click in device
    // pixels can have coordinates up to twice as large.
    const auto hiDpi = withBar({0, 0}, "top", 2);
    // This point lies away from the bars and is no case's click, so a result that fell back to the
    // pointer cannot be mistaken for one taken from the click.
    const Point pointer{700, 500};
    struct Case {
        const char* name;
        std::vector<ScreenArea> screens;
        // (0, 0) is treated like a missing click.
        std::optional<Point> click;
        // A pointer outside the screens is passed over as well, as the case with x = 9000 shows.
        std::optional<Point> pointer;
        TrayAnchor anchor;
    };
    // A global point on the bar is kept as it is. A local one gets the bar's origin added: 1050 +
    // 15 = 1065 on a bottom bar, 1890 + 15 = 1905 on a right one. Device pixels are divided by the
    // scale: 3600 / 2 = 1800 and 40 / 2 = 20. Corners are those of the visible area, so on the
    // screen at (-1920, -400) the bottom right is x = 0, y = -400 + 1050 = 650.
    const Case cases[] = {
        {"global, on a top bar", {top}, Point{1800, 12}, pointer, {{1800, 12}, top.visibleFrame}},
        {"global, on a bottom bar",
         {bottom},
         Point{1800, 1065},
         pointer,
         {{1800, 1065}, bottom.visibleFrame}},
        {"local to a bottom bar",
         {bottom},
         Point{1800, 15},
         pointer,
         {{1800, 1065}, bottom.visibleFrame}},
        {"local to a left bar", {left}, Point{15, 900}, pointer, {{15, 900}, left.visibleFrame}},
        {"local to a right bar", {right}, Point{15, 40}, pointer, {{1905, 40}, right.visibleFrame}},
        {"global, on a screen where no bar is known",
         {bare},
         Point{1800, 1070},
         pointer,
         {{1800, 1070}, bare.visibleFrame}},
        {"global, on the bar of a screen at negative coordinates",
         {top, upperLeft},
         Point{-100, 665},
         pointer,
         {{-100, 665}, upperLeft.visibleFrame}},
        {"local to the bar of a screen at negative coordinates",
         {top, upperLeft},
         Point{1800, 20},
         pointer,
         // Lands on the primary screen's top bar first: the hosts that send local points
         // mostly run on one screen.
         {{1800, 20}, top.visibleFrame}},
        {"device pixels on a screen at scale 2",
         {hiDpi},
         Point{3600, 40},
         pointer,
         {{1800, 20}, hiDpi.visibleFrame}},
        {"(0, 0): the host did not say; the pointer",
         {top},
         Point{0, 0},
         pointer,
         {pointer, top.visibleFrame}},
        {"outside every screen: the pointer",
         {top, upperLeft},
         Point{5000, 5000},
         pointer,
         {pointer, top.visibleFrame}},
        {"no point and no pointer: the corner nearest a top bar",
         {top},
         std::nullopt,
         std::nullopt,
         {{1920, 30}, top.visibleFrame}},
        {"the corner nearest a bottom bar",
         {bottom},
         Point{0, 0},
         std::nullopt,
         {{1920, 1050}, bottom.visibleFrame}},
        {"the corner nearest a left bar",
         {left},
         std::nullopt,
         std::nullopt,
         {{30, 0}, left.visibleFrame}},
        {"the corner of the screen that has the bar",
         {bare, upperLeft},
         std::nullopt,
         Point{9000, 0},
         {{0, 650}, upperLeft.visibleFrame}},
        {"no bar known anywhere: the top right of the primary screen",
         {bare, withBar({1920, 0}, "none")},
         std::nullopt,
         std::nullopt,
         {{1920, 0}, bare.visibleFrame}},
        {"no screens at all", {}, Point{10, 10}, pointer, {pointer, std::nullopt}},
    };
    for (const auto& testCase : cases) {
        // The order of the screens matters: the first is the primary one, whose top right corner
        // is used when no bar is known. With an empty list the pointer is returned without an
        // area, even though a click was given.
        EXPECT_EQ(TrayAnchor::resolve(testCase.click, testCase.pointer, testCase.screens),
                  testCase.anchor)
            << testCase.name;
    }
}

} // namespace
} // namespace echomesh
