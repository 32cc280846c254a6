#pragma once

#include "Views/Color.h"

#include <string>

namespace echomesh {

// What the tray shows: the title "EMX", or "EMX ●" while a mix is active, as the icon's tooltip
// and accessible name; the icon itself is drawn to be read at tray size.
struct StatusTitle {
    std::string text;
    bool sharing = false;

    static StatusTitle forSharing(bool active);
    // What a screen reader says of the icon, in the user's language: "Echomesh — sharing on".
    std::string accessibleName() const;

    friend bool operator==(const StatusTitle&, const StatusTitle&) = default;
};

// The icon's badge: a mid tone that reads at 3:1 or more on light and on dark trays alike,
// under a white mark; green while sharing, when a dot marks the state by shape as well.
inline constexpr Color trayBadgeIdle{0.45, 0.45, 0.46, 1};
inline constexpr Color trayBadgeSharing{0.1, 0.52, 0.22, 1};

} // namespace echomesh
