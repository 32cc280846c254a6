/*
 * Finds how late each output of the mix sounds by playing a sweep through one output at a time,
 * recording it and locating its arrival, then sets the sync offsets that follow. start is a
 * coroutine that is suspended during each take. cancel and followMix do not end it themselves:
 * they leave a message in stopping_ and cancel the probe, and start reads the message when it
 * resumes. A run that got past refusal leaves through end, which lets the paused players go on and
 * clears the progress.
 */
#include "State/OffsetMeasurement.h"

#include "Measurement/MeasurementSignal.h"
#include "Runtime/OutsideText.h"
#include "Runtime/Translation.h"

#include <algorithm>
#include <coroutine>
#include <memory>
#include <utility>

namespace echomesh {

namespace {

// One take of the probe, awaited: the probe answers on the main loop, never inside the call.
class TakeAwaiter {
  public:
    TakeAwaiter(MeasurementProbe& probe, ProbeRequest request)
        : probe_(probe), request_(std::move(request)) {}

    bool await_ready() const noexcept { return false; }
    // The callback may hold this because the awaiter lives in the suspended coroutine's frame. The
    // take has to be stored before resume, which runs the coroutine on at once and may destroy the
    // awaiter, so nothing may touch a member afterwards. A second answer would resume a coroutine
    // that is no longer waiting here.
    void await_suspend(std::coroutine_handle<> measurement) {
        probe_.playAndRecord(std::move(request_), [this, measurement](auto take) {
            take_ = std::move(take);
            measurement.resume();
        });
    }
    std::optional<ProbeTake> await_resume() { return std::move(take_); }

  private:
    MeasurementProbe& probe_;
    ProbeRequest request_;
    std::optional<ProbeTake> take_;
};

} // namespace

OffsetMeasurement::OffsetMeasurement(AppState& state, MeasurementProbe& probe,
                                     MediaPlayers& players)
    : state_(state), probe_(probe), players_(players),
      stateObserver_(state.addObserver([this](AppState::Field field) {
          if (field == AppState::Field::aggregate || field == AppState::Field::disconnectEvent) {
              followMix();
          }
      })) {}

OffsetMeasurement::~OffsetMeasurement() {
    // Set before cancelling, so that end still restarts the players but tells no observers.
    tearingDown_ = true;
    state_.removeObserver(stateObserver_);
    cancel();
}

// The UID is taken by value because the coroutine uses it long after the caller's own string may
// be gone.
Task OffsetMeasurement::start(std::string inputUID) {
    if (measuring()) {
        co_return;
    }
    if (auto refused = refusal(inputUID)) {
        // What an earlier measurement found is not this one's answer.
        results_.clear();
        failure_ = std::move(refused);
        observers_.notify();
        co_return;
    }
    // A copy, fixed for the whole run: followMix compares the current mix with it.
    members_ = state_.aggregate()->deviceUIDs;
    stopping_.reset();
    failure_.reset();
    results_.clear();
    progress_ = Progress{members_.front(), 0, members_.size(), 0, takesPerOutput};
    pausedPlayers_ = players_.pausePlaying();
    observers_.notify();

    // One sweep serves all takes, both as the sound played and as the pattern searched for;
    // sharing it keeps it alive while a request holds it.
    const auto sound = std::make_shared<const std::vector<float>>(
        measurementSweep(rate, soundSeconds, soundLevel));
    std::vector<OutputTakes> outputs;
    for (std::size_t output = 0; output < members_.size(); ++output) {
        OutputTakes heard{members_[output], {}};
        for (int take = 0; take < takesPerOutput; ++take) {
            progress_ = Progress{members_[output], output, members_.size(), take, takesPerOutput};
            observers_.notify();
            // Named, not temporaries of the co_await: GCC 12 destroys those twice.
            ProbeRequest request{members_[output], inputUID, sound, rate};
            TakeAwaiter playing(probe_, std::move(request));
            auto recorded = co_await playing;
            // Looked at before the take itself, since a cancelled take may come back empty and
            // would then be told as a failed probe.
            if (stopping_) {
                end(*stopping_);
                co_return;
            }
            if (!recorded) {
                end(translated("OffsetMeasurement", probeFailedDescription));
                co_return;
            }
            // The arrival is found within the recording, so the moment the sound began is taken
            // off: heard at 230 ms and started at 150 ms makes a delay of 80 ms. A take with no
            // arrival is kept as an empty one.
            auto arrival = findArrival(*sound, recorded->recording, rate);
            if (arrival) {
                arrival->delayMs -= recorded->soundStartMs;
            }
            heard.takes.push_back(arrival);
        }
        outputs.push_back(std::move(heard));
    }

    const auto before = state_.syncOffsets();
    results_ = measuredSyncOffsets(outputs, before);
    const auto heardCount = std::count_if(results_.begin(), results_.end(),
                                          [](const auto& result) { return result.lateByMs; });
    // Lateness is relative, so one heard output has nothing to be compared with. The results stay
    // in place beside the failure.
    if (heardCount < 2) {
        end(translated("OffsetMeasurement",
                       heardCount == 0 ? silentInputDescription : tooFewHeardDescription));
        co_return;
    }
    SyncOffsets previous;
    SyncOffsets measured;
    for (const auto& result : results_) {
        const auto kept = before.find(result.uid);
        // An output without an offset is recorded as 0, not left out, because setSyncOffsets
        // changes only the UIDs it is given. If b had none and now gets 45, undo has to pass 0 for
        // b to have its entry erased.
        previous[result.uid] = kept == before.end() ? 0 : kept->second;
        measured[result.uid] = result.offsetMs;
    }
    // Replaced only here, so a failed measurement leaves the earlier one still open to undo.
    before_ = std::move(previous);
    // Before the end is told, so that whoever hears of it finds the mix being made anew.
    state_.setSyncOffsets(measured);
    end(std::nullopt);
}

// Gives the reason a measurement cannot start, or none when it can. An empty UID is accepted
// without a look at the inputs.
std::optional<std::string> OffsetMeasurement::refusal(const std::string& inputUID) const {
    const auto& mix = state_.aggregate();
    if (!mix || mix->deviceUIDs.size() < 2 || state_.disconnectEvent()) {
        return translated("OffsetMeasurement", mix ? memberGoneDescription : needsMixDescription);
    }
    if (inputUID.empty()) {
        return std::nullopt;
    }
    // The sound server names an output's monitor after the output: one that hears a member
    // hears that member alone, straight from the mix.
    const auto monitorOf = [&inputUID](const std::string& uid) {
        return inputUID == uid + ".monitor";
    };
    if (std::any_of(mix->deviceUIDs.begin(), mix->deviceUIDs.end(), monitorOf)) {
        return filledIn(translated("OffsetMeasurement", monitorInputDescription),
                        {isolatedLine(inputUID)});
    }
    const auto inputs = state_.inputDevices();
    const auto& outputs = state_.devices();
    const auto named = [&inputUID](const AudioDevice& input) { return input.uid == inputUID; };
    // The monitor of a listed output outside the mix is accepted as well: with a and b in the mix
    // and c listed, "c.monitor" passes here, while "a.monitor" was refused above.
    if (std::any_of(inputs.begin(), inputs.end(), named) ||
        std::any_of(outputs.begin(), outputs.end(),
                    [&monitorOf](const AudioDevice& output) { return monitorOf(output.uid); })) {
        return std::nullopt;
    }
    return filledIn(translated("OffsetMeasurement", unknownInputDescription),
                    {isolatedLine(inputUID)});
}

void OffsetMeasurement::cancel() {
    if (!measuring()) {
        return;
    }
    // Set before the probe is cancelled, so that the reason is there whenever the take comes back.
    stopping_.emplace(translated("OffsetMeasurement", cancelledDescription));
    probe_.cancel();
}

void OffsetMeasurement::undo() {
    // Emptied as it is taken, so a second undo does nothing until another measurement succeeds.
    if (const auto before = std::exchange(before_, std::nullopt)) {
        results_.clear();
        observers_.notify();
        state_.setSyncOffsets(*before);
    }
}

// The failure is taken by value: callers pass the text held in stopping_, which is reset below
// before the text is used.
void OffsetMeasurement::end(std::optional<std::string> failure) {
    players_.play(std::exchange(pausedPlayers_, {}));
    progress_.reset();
    members_.clear();
    stopping_.reset();
    if (tearingDown_) {
        return;
    }
    failure_ = std::move(failure);
    observers_.notify();
}

void OffsetMeasurement::followMix() {
    const auto& mix = state_.aggregate();
    // The first reason to stop is kept. A mix made anew with the same members in the same order
    // does not interrupt the run.
    if (measuring() && !stopping_ &&
        (!mix || mix->deviceUIDs != members_ || state_.disconnectEvent())) {
        stopping_.emplace(translated("OffsetMeasurement", mixChangedDescription));
        probe_.cancel();
    }
}

} // namespace echomesh
