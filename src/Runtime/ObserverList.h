#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace echomesh {

// Those who want to hear of a change, each until it removes itself with the token it was given.
template <typename... Arguments>
class ObserverList {
  public:
    using Observer = std::function<void(Arguments...)>;
    using Token = std::uint64_t;

    Token add(Observer observer) {
        const auto token = nextToken_++;
        observers_.emplace_back(token, std::move(observer));
        return token;
    }

    void remove(Token token) {
        std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
    }

    // Each observer as it stood when the report began: one that adds or removes observers
    // changes the next report, not this one.
    void notify(Arguments... arguments) const {
        const auto observers = observers_;
        for (const auto& [token, observer] : observers) {
            observer(arguments...);
        }
    }

  private:
    std::vector<std::pair<Token, Observer>> observers_;
    Token nextToken_ = 1;
};

} // namespace echomesh
