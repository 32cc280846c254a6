/*
 * Registers observers that write down what they hear and checks who is called, in what order and
 * with what object. A post calls the observers of its name before it returns, in the order they
 * were added. The tests use centers of their own, so nothing carries over through the shared
 * default one.
 */
#include "Runtime/NotificationCenter.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using ::testing::ElementsAre;

TEST(NotificationCenter, NamesAreTheProgramsOwn) {
    EXPECT_EQ(echomeshStateChanged, "EchomeshStateChanged");
    EXPECT_EQ(popoverSizeChanged, "PopoverSizeChanged");
}

TEST(NotificationCenter, DeliversSynchronouslyToObserversOfTheName) {
    NotificationCenter center;
    std::vector<std::string> heard;
    center.addObserver(echomeshStateChanged, [&](const Notification& notification) {
        heard.push_back("first " + std::string(notification.name));
    });
    center.addObserver(popoverSizeChanged, [&](const Notification& notification) {
        // The cast must name the exact type posted, an int; any other type would throw.
        heard.push_back("size " + std::to_string(std::any_cast<int>(notification.object)));
    });
    center.addObserver(echomeshStateChanged, [&](const Notification& notification) {
        heard.push_back("second, object " + std::to_string(notification.object.has_value()));
    });

    center.post(echomeshStateChanged);
    // Its place after both observers' entries shows that post had called them before it returned.
    heard.push_back("poster goes on");
    center.post(popoverSizeChanged, 42);

    EXPECT_THAT(heard, ElementsAre("first EchomeshStateChanged", "second, object 0",
                                   "poster goes on", "size 42"));
}

TEST(NotificationCenter, ObserversRemovedWhilePostingHearNothingMore) {
    NotificationCenter center;
    int secondHeard = 0;
    // Declared before the first observer, whose lambda reads the token by reference once it has
    // been assigned below.
    NotificationCenter::ObserverToken second = 0;
    center.addObserver(echomeshStateChanged,
                       [&](const Notification&) { center.removeObserver(second); });
    second = center.addObserver(echomeshStateChanged, [&](const Notification&) { ++secondHeard; });

    // The first observer removes the second in the middle of this delivery, so the second misses
    // even the post under way. The next post removes the same token again.
    center.post(echomeshStateChanged);
    center.post(echomeshStateChanged);
    EXPECT_EQ(secondHeard, 0);
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

} // namespace
} // namespace echomesh
