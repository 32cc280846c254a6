#pragma once

#include "Views/Geometry.h"

#include <array>

namespace echomesh {

inline constexpr int meterBarCount = 36;
inline constexpr double meterBarGap = 2;
inline constexpr double meterCornerRadius = 1;

// The meter's bars at `seconds` on a steady clock, for a canvas of `canvas` size: 36 bars
// with 35 gaps of 2, each between 4 and the canvas's height high, standing on its bottom edge.
// They follow time and size only; the meter shows no audio level.
std::array<Rect, meterBarCount> meterBars(Size canvas, double seconds);

} // namespace echomesh
