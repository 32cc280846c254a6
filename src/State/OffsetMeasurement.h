#pragma once

#include "Measurement/SyncMeasurement.h"
#include "Runtime/MediaPlayers.h"
#include "Runtime/ObserverList.h"
#include "Runtime/Task.h"
#include "Runtime/Translation.h"
#include "Services/MeasurementProbe.h"
#include "State/AppState.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace echomesh {

// Finds how late each output of the mix sounds with the microphone, and sets the offsets from
// it: a sound on each member alone, in turn, a few times, while an input listens to the room.
// Music that plays meanwhile is paused where the player lets itself be. Main thread only.
class OffsetMeasurement {
  public:
    // Which output plays now, and how far the measurement has come.
    struct Progress {
        std::string outputUID;
        std::size_t output = 0; // from 0
        std::size_t outputs = 0;
        int take = 0; // from 0
        int takes = 0;
    };

    static constexpr int takesPerOutput = 5;
    static constexpr std::uint32_t rate = 48000;
    static constexpr double soundSeconds = 0.3;
    // Loud enough to stand out of a room's noise at the output's own volume, with room to spare
    // before clipping.
    static constexpr float soundLevel = 0.5F;

    static constexpr const char* needsMixDescription = ECHOMESH_TRANSLATABLE(
        "OffsetMeasurement", "Measuring needs Share Audio on with two or more outputs.");
    static constexpr const char* memberGoneDescription = ECHOMESH_TRANSLATABLE(
        "OffsetMeasurement", "An output of the mix is gone; rebuild the mix, then measure.");
    static constexpr const char* probeFailedDescription = ECHOMESH_TRANSLATABLE(
        "OffsetMeasurement",
        "The measurement could not play on the output or listen to the input; nothing was "
        "changed.");
    static constexpr const char* cancelledDescription = ECHOMESH_TRANSLATABLE(
        "OffsetMeasurement", "The measurement was cancelled; nothing was changed.");
    static constexpr const char* mixChangedDescription = ECHOMESH_TRANSLATABLE(
        "OffsetMeasurement", "The mix changed during the measurement; nothing was changed.");
    static constexpr const char* unknownInputDescription = ECHOMESH_TRANSLATABLE(
        "OffsetMeasurement", "There is no input called \"%1\"; the inputs are listed under "
                             "Sync in the panel. Nothing was changed.");
    static constexpr const char* monitorInputDescription = ECHOMESH_TRANSLATABLE(
        "OffsetMeasurement",
        "\"%1\" is what an output of the mix plays, not what a microphone hears; choose an "
        "input that hears the room. Nothing was changed.");
    static constexpr const char* silentInputDescription = ECHOMESH_TRANSLATABLE(
        "OffsetMeasurement",
        "No output was heard: the input may be muted, silent or not the microphone in the room. "
        "Nothing was changed.");
    static constexpr const char* tooFewHeardDescription = ECHOMESH_TRANSLATABLE(
        "OffsetMeasurement",
        "Fewer than two outputs were heard, so there was nothing to compare; nothing was "
        "changed.");

    OffsetMeasurement(AppState& state, MeasurementProbe& probe, MediaPlayers& players);
    // Ends a measurement under way as a cancel does, without a report.
    ~OffsetMeasurement();
    OffsetMeasurement(const OffsetMeasurement&) = delete;
    OffsetMeasurement& operator=(const OffsetMeasurement&) = delete;

    bool measuring() const { return progress_.has_value(); }
    const std::optional<Progress>& progress() const { return progress_; }
    // Whether players were paused for the measurement under way; when none was, a quiet room is
    // up to the user.
    bool pausedPlayers() const { return !pausedPlayers_.empty(); }
    // The last finished measurement, per output of the mix in its order; empty when the last
    // one was refused or stopped before it heard every output.
    const std::vector<OutputMeasurement>& results() const { return results_; }
    // Why the last measurement set nothing, in words.
    const std::optional<std::string>& failure() const { return failure_; }
    // Whether the offsets from before the last measurement can be given back.
    bool canUndo() const { return before_.has_value(); }

    // Measures the mix's outputs with `inputUID` (the default input when empty). The outcome is
    // in the fields; the caller need not keep or await the Task.
    Task start(std::string inputUID = {});
    // Stops the measurement under way, and says so; no offset changes.
    void cancel();
    // Gives the offsets back as they were before the last measurement set them.
    void undo();

    ObserverList<>::Token addObserver(ObserverList<>::Observer observer) {
        return observers_.add(std::move(observer));
    }
    void removeObserver(ObserverList<>::Token token) { observers_.remove(token); }

  private:
    // Why the measurement cannot start with this mix and input, in words; none when it can.
    std::optional<std::string> refusal(const std::string& inputUID) const;
    // Ends the measurement under way: players play again, and the failure, if any, is said.
    void end(std::optional<std::string> failure);
    // Cancels when the mix's members are no longer those being measured, or one went away.
    void followMix();

    AppState& state_;
    MeasurementProbe& probe_;
    MediaPlayers& players_;

    std::optional<Progress> progress_;
    std::vector<std::string> members_;
    std::vector<std::string> pausedPlayers_;
    std::vector<OutputMeasurement> results_;
    std::optional<std::string> failure_;
    std::optional<SyncOffsets> before_;
    // Set when the measurement under way must stop at its next step, and why.
    std::optional<std::optional<std::string>> stopping_;
    bool tearingDown_ = false;

    ObserverList<> observers_;
    AppState::ObserverToken stateObserver_;
};

} // namespace echomesh
