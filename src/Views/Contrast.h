#pragma once

#include "Views/Color.h"

namespace echomesh {

// `top` laid over `bottom` with source-over blending.
Color over(Color top, Color bottom);

// The relative luminance of an opaque sRGB colour, from 0 (black) to 1 (white).
double relativeLuminance(Color color);

// How far apart two opaque colours read, from 1 (the same) to 21 (black on white).
double contrastRatio(Color first, Color second);

} // namespace echomesh
