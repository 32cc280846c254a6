#pragma once

#include "Runtime/MainLoop.h"
#include "Services/MeasurementProbe.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace echomesh {

// A room on the main loop's clock: each output placed in it is heard this much later than it
// was played, under a little noise; an output not placed is not heard at all. A take lasts as
// long as its sound and tail do.
class SimulatedRoom : public MeasurementProbe {
  public:
    // How much of the room the input records before the sound leaves.
    static constexpr double leadMs = 200;

    explicit SimulatedRoom(MainLoop& mainLoop) : mainLoop_(mainLoop) {}
    ~SimulatedRoom() override { cancel(); }

    void place(const std::string& outputUID, double lateByMs) { lateness_[outputUID] = lateByMs; }
    // The output's sound no longer reaches the room.
    void takeOut(const std::string& outputUID) { lateness_.erase(outputUID); }
    // The takes fail from now on, as when the input cannot be opened.
    void setFailing(bool failing) { failing_ = failing; }
    // Every take asked for so far.
    const std::vector<ProbeRequest>& requests() const { return requests_; }
    bool takeUnderWay() const { return pending_ != nullptr; }

    void playAndRecord(ProbeRequest request, TakeDone done) override;
    void cancel() override;

  private:
    std::optional<ProbeTake> takeOf(const ProbeRequest& request) const;

    MainLoop& mainLoop_;
    std::map<std::string, double> lateness_;
    bool failing_ = false;
    std::vector<ProbeRequest> requests_;
    // The take under way; a cancel drops it, and its result with it.
    std::shared_ptr<TakeDone> pending_;
};

} // namespace echomesh
