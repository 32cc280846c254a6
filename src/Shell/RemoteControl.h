#pragma once

#include "Runtime/Translation.h"
#include "Shell/AppDelegate.h"
#include "State/AppState.h"
#include "State/OffsetMeasurement.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace echomesh {

// What a measurement of the mix's outputs found, per output in the mix's order, and why it set
// nothing, if it did not.
struct MeasurementReport {
    std::vector<OutputMeasurement> outputs;
    std::map<std::string, std::string> outputNames;
    std::optional<std::string> failure;
};

// What scripts and key bindings of the desktop may ask of the running program: switch sharing
// on or off, toggle it as the hot key does, show the panel, rescan. Each request reports once,
// when it is done: nothing on success, otherwise a sentence for the user.
class RemoteControl {
  public:
    using Completion = std::function<void(std::optional<std::string> failure)>;
    using MeasurementCompletion = std::function<void(MeasurementReport report)>;

    struct Status {
        bool sharing = false;
        bool busy = false;
        // Ticked outputs and the members of the mix, by UID, in list order where listed.
        std::vector<std::string> selectedOutputs;
        std::vector<std::string> mixMembers;
        // The name of every listed output, by UID.
        std::map<std::string, std::string> outputNames;
        // Every output's sync offset that is not 0, listed or not.
        SyncOffsets syncOffsets;
        // The offsets of mix members that the mix does not play with yet (0 for one taken
        // back).
        SyncOffsets pendingSyncOffsets;
        // The mix's own volume (0...1) and mute, while there is a mix.
        std::optional<float> mixVolume;
        bool mixMuted = false;
        // The saved mixes' names, and the one that plays (empty for none).
        std::vector<std::string> namedMixes;
        std::string playingMix;

        friend bool operator==(const Status&, const Status&) = default;
    };

    // Why a request was not done, as the caller is told it (translated when told).
    static constexpr const char* busyText = ECHOMESH_TRANSLATABLE(
        "RemoteControl", "Echomesh is switching sharing; try again in a moment.");
    static constexpr const char* remakingText = ECHOMESH_TRANSLATABLE(
        "RemoteControl",
        "Echomesh is making the mix again for the new offset; try again in a moment.");
    static constexpr const char* memberGoneText = ECHOMESH_TRANSLATABLE(
        "RemoteControl", "An output of the mix is gone; the offset is kept, and used when the "
                         "mix is rebuilt.");
    static constexpr const char* tooFewText = ECHOMESH_TRANSLATABLE(
        "RemoteControl",
        "Fewer than two of the selected outputs are connected; tick at least two in the panel.");
    static constexpr const char* unreachableText =
        ECHOMESH_TRANSLATABLE("RemoteControl", "The sound server is not reachable.");
    static constexpr const char* unknownOutputText = ECHOMESH_TRANSLATABLE(
        "RemoteControl", "No output has the UID \"%1\"; echomesh --status lists them.");
    static constexpr const char* offsetRangeText = ECHOMESH_TRANSLATABLE(
        "RemoteControl", "A sync offset is a whole number of milliseconds from 0 to 5000.");
    static constexpr const char* measuringText =
        ECHOMESH_TRANSLATABLE("RemoteControl", "A measurement is already under way.");
    static constexpr const char* volumeRangeText = ECHOMESH_TRANSLATABLE(
        "RemoteControl", "A volume is a whole number of percent from 0 to 100.");
    static constexpr const char* noMixText = ECHOMESH_TRANSLATABLE(
        "RemoteControl", "Echomesh is not sharing: there is no mix to set the volume of.");
    static constexpr const char* nothingToUndoText = ECHOMESH_TRANSLATABLE(
        "RemoteControl", "No measurement has set offsets that could be given back.");

    RemoteControl(AppState& state, OffsetMeasurement& measurement, AppDelegate& delegate);
    ~RemoteControl();
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    // On when it is on, off when it is off: done at once.
    void setSharing(bool on, Completion done);
    // As the hot key: off when on, on with two or more connected selected outputs, otherwise
    // the panel.
    void toggle(Completion done);
    // How late the output sounds, in whole ms; done once a mix that plays on it has been made
    // anew with it, also when another change of the mix was under way. The output must be
    // listed, ticked, or have an offset already.
    void setSyncOffset(const std::string& uid, std::int64_t milliseconds, Completion done);
    // Measures how late each output of the mix sounds, listening with the input (the default
    // one when empty); reports once the mix plays with the offsets found, or why it does not.
    void measureSync(const std::string& inputUID, MeasurementCompletion done);
    // Stops the measurement under way; it reports as cancelled.
    void cancelMeasurement() { measurement_.cancel(); }
    // Gives back the offsets from before the last measurement; done once the mix plays with them.
    void undoMeasurement(Completion done);
    // The mix's own volume, in percent; done at once.
    void setMixVolume(std::int64_t percent, Completion done);
    // Shares the saved mix of that name; done once it plays.
    void playMix(const std::string& name, Completion done);
    void showPanel() { delegate_.showPanel(); }
    void rescan() { state_.refresh(); }

    Status status() const;
    // Told after any change that may change the status.
    void setStatusObserver(std::function<void()> observer) {
        statusObserver_ = std::move(observer);
    }

  private:
    // Starts the operation and reports when `busy` falls again.
    void run(bool on, Completion done);
    void stateChanged(AppState::Field field);
    // Whether the mix plays with the offsets as they are set (none), why it does not (a
    // text), or whether the state is still at it (none of the two: the outer one empty).
    std::optional<std::optional<std::string>> offsetOutcome() const;
    // What the state is busy with, as a refusal.
    std::string busyRefusal() const;
    // Once a measurement has ended: the report, when the mix plays with what it set.
    void measurementChanged();
    // Reports `done` once the mix is made anew with the offsets as they are set, or at once.
    void whenOffsetsApplied(Completion done);
    // Once the state is done: none when the saved mix plays, otherwise why not.
    std::optional<std::string> mixOutcome(const std::string& name) const;

    AppState& state_;
    OffsetMeasurement& measurement_;
    AppDelegate& delegate_;
    AppState::ObserverToken observer_;
    ObserverList<>::Token measurementObserver_;
    std::vector<MeasurementCompletion> pendingMeasurements_;
    struct Pending {
        bool on;
        Completion done;
    };
    std::vector<Pending> pending_;
    std::vector<Completion> pendingOffsets_;
    struct PendingMix {
        std::string name;
        Completion done;
    };
    std::vector<PendingMix> pendingMixes_;
    std::function<void()> statusObserver_;
};

} // namespace echomesh
