#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace echomesh {

// Posted at the end of a successful fuse and of every reset that found a mix.
inline constexpr std::string_view echomeshStateChanged = "EchomeshStateChanged";
// Posted by the panel when its measured size changes; the object is the new size.
inline constexpr std::string_view popoverSizeChanged = "PopoverSizeChanged";

struct Notification {
    std::string_view name;
    std::any object;
};

// In-process notifications on the main thread. Posting is synchronous: every observer of the
// name has run when `post` returns, in the order they were added.
class NotificationCenter {
  public:
    using Observer = std::function<void(const Notification&)>;
    using ObserverToken = std::uint64_t;

    // The program's own centre.
    static NotificationCenter& defaultCenter();

    ObserverToken addObserver(std::string_view name, Observer observer);
    void removeObserver(ObserverToken token);
    void post(std::string_view name, std::any object = {});

  private:
    struct Entry {
        ObserverToken token;
        std::string name;
        Observer observer;
    };

    std::vector<Entry> entries_;
    ObserverToken nextToken_ = 1;
};

} // namespace echomesh
