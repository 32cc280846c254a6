/*
 * Blends translucent colours and measures how well two colours stand apart. contrastRatio compares
 * relativeLuminance of both, which undoes the sRGB curve with linear before weighing the channels.
 * Luminance ignores opacity, so a translucent colour has to go through over first.
 */
#include "Views/Contrast.h"

#include <algorithm>
#include <cmath>

namespace echomesh {

namespace {

double linear(double component) {
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

} // namespace

Color over(Color top, Color bottom) {
    const double opacity = top.opacity + bottom.opacity * (1 - top.opacity);
    // Two fully transparent colours would make blend divide by zero.
    if (opacity <= 0) {
        return {0, 0, 0, 0};
    }
    const auto blend = [&](double upper, double lower) {
        return (upper * top.opacity + lower * bottom.opacity * (1 - top.opacity)) / opacity;
    };
    return {blend(top.red, bottom.red), blend(top.green, bottom.green),
            blend(top.blue, bottom.blue), opacity};
}

double relativeLuminance(Color color) {
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

double contrastRatio(Color first, Color second) {
    const auto lighter = std::max(relativeLuminance(first), relativeLuminance(second));
    const auto darker = std::min(relativeLuminance(first), relativeLuminance(second));
    // The 0.05 keeps a black divisor above zero: white against black gives 1.05 / 0.05 = 21.
    return (lighter + 0.05) / (darker + 0.05);
}

} // namespace echomesh
