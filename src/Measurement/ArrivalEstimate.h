#pragma once

#include <optional>
#include <span>

namespace echomesh {

// When a known signal arrives in a recording, and how sure that is.
struct Arrival {
    // From the recording's first sample to the signal's first sample, in ms.
    double delayMs = 0;
    // How far the correlation's peak stands out of the rest: its height over the root mean
    // square of the correlation away from it. Noise alone reaches about 5.
    double confidence = 0;
};

struct ArrivalSearch {
    // Below this the recording is taken not to hold the signal at all.
    double minimumConfidence = 8;
    // An earlier peak at least this share of the highest one is the direct sound, and the
    // highest a reflection: a wall can return more than an obstacle lets through. The phase
    // transform leaves a weaker first arrival about half its share, hence the low bar.
    double directShare = 0.25;
};

// Finds `signal` in `recording` (both at `rate`) by cross-correlation with phase-transform
// weighting (GCC-PHAT): every frequency counts alike, so a room's colouration and echoes widen
// nothing and the peak stays sharp. Only arrivals at or after the recording's start, with the
// whole signal inside it, are looked for. None when the recording is silent, too short, or does
// not hold the signal with `search.minimumConfidence`.
std::optional<Arrival> findArrival(std::span<const float> signal, std::span<const float> recording,
                                   double rate, const ArrivalSearch& search = {});

} // namespace echomesh
