#pragma once

#include "Views/Color.h"

#include <optional>
#include <string>

namespace echomesh {

// The title the tray shows: "EMX", or "EMX ●" wholly in green while a mix is active.
struct StatusTitle {
    std::string text;
    // None: the tray's own text colour.
    std::optional<Color> color;
    // Drawn in the monospaced font of this size, medium weight.
    static constexpr double fontSize = 10;

    static StatusTitle forSharing(bool active);

    friend bool operator==(const StatusTitle&, const StatusTitle&) = default;
};

// The green of the title while sharing.
inline constexpr Color systemGreen{0.204, 0.780, 0.349, 1};

} // namespace echomesh
