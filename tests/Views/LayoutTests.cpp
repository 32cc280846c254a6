/*
 * Checks the panel's layout arithmetic with plain numbers. The flow layout has a measuring and a
 * placing pass, which must break rows at the same items, or the content would not fit the size
 * that was reported for it. The audio meter is sampled at several times to see that its bars stay
 * inside their area. The size observer must post a notification only when a measured size differs
 * from the last one.
 */
#include "Views/AudioMeterGeometry.h"
#include "Views/FlowLayout.h"
#include "Views/SizeObserver.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;

TEST(FlowLayout, BothPassesWrapAlike) {
    const FlowLayout layout(6);
    const std::vector<Size> three(3, Size{40, 20});
    // The spacing of 6 applies between items and between rows. Two items take 40 + 6 + 40 = 86, a
    // third would need 132, so it wraps and the height is 20 + 6 + 20 = 46.
    EXPECT_EQ(layout.sizeThatFits(100, three), (Size{100, 46}));
    EXPECT_THAT(layout.placeSubviews({{10, 5}, {100, 46}}, three),
                ElementsAre(Point{10, 5}, Point{56, 5}, Point{10, 31}));

    // Rows take their tallest item; an item wider than the limit overflows a row of its own.
    const std::vector<Size> mixed{{30, 10}, {150, 24}, {30, 12}};
    EXPECT_EQ(layout.sizeThatFits(100, mixed), (Size{100, 10 + 6 + 24 + 6 + 12}));
    // The bounds have a height of 0 here, and the rows are still placed below one another: 10 + 6
    // = 16, then 16 + 24 + 6 = 46.
    EXPECT_THAT(layout.placeSubviews({{0, 0}, {100, 0}}, mixed),
                ElementsAre(Point{0, 0}, Point{0, 16}, Point{0, 46}));
    const std::vector<Size> wide{{150, 24}};
    // An item that is too wide but comes first stays in the first row, with no empty row above it.
    EXPECT_THAT(layout.placeSubviews({{0, 0}, {100, 24}}, wide), ElementsAre(Point{0, 0}));

    // Without a proposed width everything sits in one row.
    const auto unbounded = layout.sizeThatFits(std::nullopt, mixed);
    // The width comes back as infinity, not as the 222 the items take up. The height is that of
    // the tallest item.
    EXPECT_EQ(unbounded.width, std::numeric_limits<double>::infinity());
    EXPECT_EQ(unbounded.height, 24);
    EXPECT_EQ(layout.sizeThatFits(100, {}), (Size{100, 0}));
}

TEST(AudioMeter, BarsStandOnTheBottomEdgeAtEveryMoment) {
    for (const double seconds : {0.0, 0.37, 12.5, 1e6}) {
        const auto bars = meterBars({250, 18}, seconds);
        for (std::size_t index = 0; index < bars.size(); ++index) {
            const auto& bar = bars[index];
            EXPECT_DOUBLE_EQ(bar.size.width, 5);
            // Bars are 5 wide and start 7 apart, which leaves gaps of 2. With 36 bars the last
            // starts at 245 and ends exactly at 250.
            EXPECT_DOUBLE_EQ(bar.origin.x, 7.0 * static_cast<double>(index));
            EXPECT_GE(bar.size.height, 4);
            EXPECT_LE(bar.size.height, 18);
            EXPECT_DOUBLE_EQ(bar.origin.y + bar.size.height, 18);
        }
        EXPECT_DOUBLE_EQ(bars.back().origin.x + bars.back().size.width, 250);
    }
    // At t = 0 the first bar is u = 0.5, v = 0.5: (18 - 4) / 4 + 4.
    EXPECT_DOUBLE_EQ(meterBars({250, 18}, 0).front().size.height, 7.5);
}

TEST(SizeObserver, ReportsEachNewSizeOnce) {
    NotificationCenter center;
    std::vector<Size> posted;
    // The notification has to carry a Size by value, because any_cast throws on any other type.
    center.addObserver(popoverSizeChanged, [&posted](const Notification& notification) {
        posted.push_back(std::any_cast<Size>(notification.object));
    });
    SizeObserver observer(center);
    observer.measured({0, 0}); // the zero size is where it starts: nothing new
    observer.measured({320, 410});
    observer.measured({320, 410});
    observer.measured({320, 480});
    EXPECT_THAT(posted, ElementsAre(Size{320, 410}, Size{320, 480}));
}

} // namespace
} // namespace echomesh
