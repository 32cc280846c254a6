/*
 * Computes the sweep sample by sample from a closed formula for its phase, so no rounding error
 * builds up along it.
 */
#include "Measurement/MeasurementSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace echomesh {

std::vector<float> measurementSweep(double rate, double seconds, float level) {
    if (!(rate > 0) || !(seconds > 0)) {
        return {};
    }
    const auto frames = static_cast<std::size_t>(std::lround(rate * seconds));
    const double low = 200;
    // 0.45 of the rate stays below the Nyquist limit: 16 kHz gives 7200 Hz.
    const double high = std::min(8000.0, 0.45 * rate);
    const double growth = std::log(high / low);
    // At least one frame, as the fade divides by it.
    const auto fadeFrames = static_cast<double>(std::max<long>(1, std::lround(rate * 0.010)));
    std::vector<float> sweep(frames);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double time = static_cast<double>(frame) / rate;
        // The phase of a sweep whose frequency grows exponentially from low to high.
        const double phase =
            2 * std::numbers::pi * low * seconds / growth * (std::exp(time / seconds * growth) - 1);
        // Distance to the nearer end. With 480 fade frames the gain is 0 at the edge, 0.5 at 240
        // and 1 from 480 on.
        const double fromEdge = static_cast<double>(std::min(frame, frames - 1 - frame));
        const double fade = fromEdge >= fadeFrames
                                ? 1.0
                                : 0.5 - 0.5 * std::cos(std::numbers::pi * fromEdge / fadeFrames);
        sweep[frame] = static_cast<float>(level * fade * std::sin(phase));
    }
    return sweep;
}

} // namespace echomesh
