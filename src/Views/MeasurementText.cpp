/*
 * Words the progress and the outcome of a sync measurement for the user. Each sentence is
 * translated with its placeholders still in it and filled in afterwards, so a translation may move
 * them.
 */
#include "Views/MeasurementText.h"

#include "Runtime/Translation.h"

#include <algorithm>
#include <cmath>

namespace echomesh {

std::string measurementStatusText(const OffsetMeasurement::Progress& progress,
                                  const std::string& outputName) {
    // progress.output counts from zero, so the first of three outputs reads "output 1 of 3".
    return filledIn(
        translated("MeasurementText", "Listening with the microphone: %1 plays (output %2 of %3)"),
        {outputName, std::to_string(progress.output + 1), std::to_string(progress.outputs)});
}

double measurementFraction(const OffsetMeasurement::Progress& progress) {
    // A take count below 1 is raised to 1, which leaves zero steps only when there are no outputs.
    const auto steps = progress.outputs * static_cast<std::size_t>(std::max(progress.takes, 1));
    if (steps == 0) {
        return 0;
    }
    // Finished outputs count with all their takes, the current one with those given in take:
    // output 1, take 2, with 2 outputs of 3 takes is 5 of 6, about 0.83. A negative take would
    // wrap to a huge unsigned number without the max.
    const auto done = progress.output * static_cast<std::size_t>(progress.takes) +
                      static_cast<std::size_t>(std::max(progress.take, 0));
    return std::min(1.0, static_cast<double>(done) / static_cast<double>(steps));
}

std::string measurementHintText(bool pausedPlayers) {
    return pausedPlayers
               ? translated("MeasurementText", "Music is paused until the measurement ends.")
               : translated("MeasurementText", "A quiet room measures best.");
}

std::string measurementResultText(const OutputMeasurement& measured) {
    if (!measured.lateByMs) {
        return translated("MeasurementText",
                          "Not heard: bring the microphone closer, or turn this output up");
    }
    // Rounding comes before the comparison with zero, so 0.4 ms reads "Sounds first" and never "0
    // ms after the first", while 0.5 becomes 1.
    const auto milliseconds = std::lround(std::max(0.0, *measured.lateByMs));
    const auto late = milliseconds == 0
                          ? translated("MeasurementText", "Sounds first")
                          : filledIn(translated("MeasurementText", "%1\u00a0ms after the first"),
                                     {std::to_string(milliseconds)});
    return filledIn(measured.confidence >= sureConfidence
                        ? translated("MeasurementText", "%1 (sure)")
                        : translated("MeasurementText", "%1 (likely)"),
                    {late});
}

} // namespace echomesh
