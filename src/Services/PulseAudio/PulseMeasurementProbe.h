#pragma once

#include "Runtime/MainLoop.h"
#include "Services/MeasurementProbe.h"

#include <memory>
#include <string>
#include <thread>

namespace echomesh {

class SoundProbe;

// The measurement's takes on the sound server: each on a thread of its own, with a connection
// of its own, its result posted to the main loop.
class PulseMeasurementProbe : public MeasurementProbe {
  public:
    // `server` as PULSE_SERVER takes it; empty for the user's own.
    PulseMeasurementProbe(std::string server, MainLoop& mainLoop);
    // Cancels the take under way and waits for its thread.
    ~PulseMeasurementProbe() override;

    void playAndRecord(ProbeRequest request, TakeDone done) override;
    void cancel() override;

  private:
    std::string server_;
    MainLoop& mainLoop_;
    std::shared_ptr<TakeDone> pending_;
    std::shared_ptr<SoundProbe> probe_;
    std::thread worker_;
};

} // namespace echomesh
