/*
 * Delivers named notifications to observers directly inside `post`. Observers sit in one list in
 * the order they were added, and their tokens count up from 1, so a removed token does not come to
 * mean a later observer.
 */
#include "Runtime/NotificationCenter.h"

#include <algorithm>

namespace echomesh {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::string_view name,
                                                                  Observer observer) {
    const auto token = nextToken_++;
    entries_.push_back({token, std::string(name), std::move(observer)});
    return token;
}

void NotificationCenter::removeObserver(ObserverToken token) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [token](const Entry& entry) { return entry.token == token; }),
                   entries_.end());
}

void NotificationCenter::post(std::string_view name, std::any object) {
    // The name is only a view of the caller's text, so an observer that keeps it beyond the call
    // must copy it.
    const Notification notification{name, std::move(object)};
    // Observers may add or remove observers while they run: one added now hears the next
    // posting, one removed now hears nothing more.
    const auto entries = entries_;
    // Walking the copy also keeps an observer's function alive while it removes itself; the live
    // list is asked just before each call.
    for (const auto& entry : entries) {
        const auto stillObserving =
            std::any_of(entries_.begin(), entries_.end(),
                        [&entry](const Entry& current) { return current.token == entry.token; });
        if (entry.name == name && stillObserving) {
            entry.observer(notification);
        }
    }
}

} // namespace echomesh
