#pragma once

#include "Measurement/SyncMeasurement.h"
#include "State/OffsetMeasurement.h"

#include <string>

namespace echomesh {

// A found arrival this far out of the noise is taken as sure; below it, it is a likely one.
inline constexpr double sureConfidence = 20;

// While a measurement runs: which output plays, and that the microphone listens.
std::string measurementStatusText(const OffsetMeasurement::Progress& progress,
                                  const std::string& outputName);
// How far the measurement has come, from 0 to 1.
double measurementFraction(const OffsetMeasurement::Progress& progress);
// What helps the measurement: said once players were paused, or that none was.
std::string measurementHintText(bool pausedPlayers);
// What the measurement found of one output.
std::string measurementResultText(const OutputMeasurement& measured);

} // namespace echomesh
