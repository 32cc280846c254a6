/*
 * Computes the meter's bars as the product of two sine waves, one running at 0.6 of the other's
 * speed.
 */
#include "Views/AudioMeterGeometry.h"

#include <cmath>

namespace echomesh {

std::array<Rect, meterBarCount> meterBars(Size canvas, double seconds) {
    // 70 is the 35 gaps of 2 between the 36 bars.
    const double barWidth = (canvas.width - 70) / meterBarCount;
    const double step = barWidth + meterBarGap;
    const double p = 12 * seconds;
    const double q = 0.6 * p;
    std::array<Rect, meterBarCount> bars;
    for (int index = 0; index < meterBarCount; ++index) {
        const auto i = static_cast<double>(index);
        const double u = std::sin(p + 0.8 * i) * 0.5 + 0.5;
        const double v = std::sin(q + 0.4 * i) * 0.5 + 0.5;
        // Both waves lie in 0 to 1, so the height stays between 4 and the canvas's. At 0 seconds
        // bar 0 has u = v = 0.5: a canvas 24 high gives 20 * 0.25 + 4 = 9.
        const double height = (canvas.height - 4) * u * v + 4;
        bars[static_cast<std::size_t>(index)] = {{i * step, canvas.height - height},
                                                 {barWidth, height}};
    }
    return bars;
}

} // namespace echomesh
