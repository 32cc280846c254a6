#pragma once

namespace echomesh {

// An sRGB colour with its opacity, every component from 0 to 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    constexpr Color withOpacity(double newOpacity) const { return {red, green, blue, newOpacity}; }

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color white{1, 1, 1, 1};
inline constexpr Color black{0, 0, 0, 1};
// The system blue of the pills, the highlighted icon circle, the checkmark and the slider.
inline constexpr Color systemBlue{0, 0.478, 1.0, 1};
// The battery text below 20 %.
inline constexpr Color systemOrange{1.0, 0.584, 0, 1};

} // namespace echomesh
