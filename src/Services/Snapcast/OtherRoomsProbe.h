#pragma once

#include "Services/MeasurementProbe.h"
#include "Services/Snapcast/OtherRoomsHardware.h"
#include "Services/Snapcast/SnapcastControl.h"

#include <string>
#include <vector>

namespace echomesh {

// The measurement's probe, with the speakers in other rooms among the outputs it can play on: a
// player's sound goes through the feed while the mix's other players are muted, and the input
// listens as much longer as the Snapcast server holds the sound back, which is taken off what
// was heard. Every other output is the sound server probe's. Main thread only.
class OtherRoomsProbe final : public MeasurementProbe {
  public:
    OtherRoomsProbe(MeasurementProbe& inner, OtherRoomsHardware& hardware,
                    SnapcastControl& control);

    void playAndRecord(ProbeRequest request, TakeDone done) override;
    void cancel() override { inner_.cancel(); }

  private:
    // Unmutes the players a take muted.
    void unmute(const std::vector<std::string>& clientIDs);

    MeasurementProbe& inner_;
    OtherRoomsHardware& hardware_;
    SnapcastControl& control_;
};

} // namespace echomesh
