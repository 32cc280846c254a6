/*
 * Turns requests from outside into calls on the application state and the offset measurement, and
 * reports each outcome through the request's completion. A request that is refused or needs no
 * waiting completes within the call; the others wait in lists by kind. Two observers empty these
 * lists: stateChanged() settles them when `busy` has fallen, and measurementChanged() passes ended
 * measurements on to wait for their offsets. Success is judged by what the state holds at that
 * moment.
 */
#include "Shell/RemoteControl.h"

#include "Runtime/Translation.h"
#include "State/DeviceLookup.h"

#include <utility>

namespace echomesh {

RemoteControl::RemoteControl(AppState& state, OffsetMeasurement& measurement, AppDelegate& delegate)
    : state_(state), measurement_(measurement), delegate_(delegate),
      observer_(state.addObserver([this](AppState::Field field) { stateChanged(field); })),
      measurementObserver_(measurement.addObserver([this] { measurementChanged(); })) {}

// Both observers capture `this`, so they must be removed before the object goes; the state and the
// measurement therefore have to outlive it.
RemoteControl::~RemoteControl() {
    measurement_.removeObserver(measurementObserver_);
    state_.removeObserver(observer_);
}

std::string RemoteControl::busyRefusal() const {
    // Offsets still waiting to be played are taken as the sign that the mix is being remade for
    // them.
    return translated("RemoteControl",
                      state_.pendingSyncOffsets().empty() ? busyText : remakingText);
}

void RemoteControl::setSharing(bool on, Completion done) {
    if (state_.busy()) {
        done(busyRefusal());
    } else if (state_.aggregate().has_value() == on) {
        // This comes before the tests of the server and the outputs, so asking for what already
        // holds succeeds even when those would refuse.
        done(std::nullopt);
    } else if (on && !state_.soundServerReachable()) {
        done(translated("RemoteControl", unreachableText));
    } else if (on && state_.connectedSelected().size() < 2) {
        done(translated("RemoteControl", tooFewText));
    } else {
        run(on, std::move(done));
    }
}

void RemoteControl::setSyncOffset(const std::string& uid, std::int64_t milliseconds,
                                  Completion done) {
    // An output that is unplugged at the moment is still accepted when it is ticked or has an
    // offset.
    const bool known = state_.selectedUIDs().contains(uid) || state_.syncOffsets().contains(uid) ||
                       firstWithUID(state_.devices(), uid) != nullptr;
    if (milliseconds < 0 || milliseconds > std::int64_t{longestSyncOffsetMs}) {
        done(translated("RemoteControl", offsetRangeText));
    } else if (!known) {
        done(filledIn(translated("RemoteControl", unknownOutputText), {uid}));
    } else {
        // Also while the mix is being made: the state applies it once that is done.
        state_.setSyncOffset(uid, static_cast<double>(milliseconds));
        whenOffsetsApplied(std::move(done));
    }
}

void RemoteControl::setMixVolume(std::int64_t percent, Completion done) {
    if (percent < 0 || percent > 100) {
        done(translated("RemoteControl", volumeRangeText));
    } else if (!state_.aggregate()) {
        done(translated("RemoteControl", noMixText));
    } else {
        // Percent becomes a fraction: 75 is passed as 0.75.
        state_.setMixVolume(static_cast<float>(percent) / 100.0F);
        done(std::nullopt);
    }
}

void RemoteControl::playMix(const std::string& name, Completion done) {
    if (state_.busy()) {
        done(busyRefusal());
        return;
    }
    if (!state_.soundServerReachable()) {
        done(translated("RemoteControl", unreachableText));
        return;
    }
    state_.playMix(name);
    // If the state is no longer busy here, no later fall of `busy` would report this request, so
    // the outcome is read at once.
    if (state_.busy()) {
        pendingMixes_.push_back({name, std::move(done)});
    } else {
        done(mixOutcome(name));
    }
}

std::optional<std::string> RemoteControl::mixOutcome(const std::string& name) const {
    // The name is compared too, because another saved mix may be the one that plays.
    if (const auto* playing = state_.playingNamedMix(); playing && playing->name == name) {
        return std::nullopt;
    }
    return state_.errorMessage().value_or(
        translated("RemoteControl", "Sharing could not be switched on."));
}

void RemoteControl::whenOffsetsApplied(Completion done) {
    // The outer optional tells whether the matter is settled, the inner one holds the failure.
    // While the state is busy the outer one is left empty, so the completion waits.
    if (const auto outcome = state_.busy() ? std::nullopt : offsetOutcome()) {
        done(*outcome); // refused at once, or nothing to make anew
    } else {
        pendingOffsets_.push_back(std::move(done));
    }
}

void RemoteControl::measureSync(const std::string& inputUID, MeasurementCompletion done) {
    if (measurement_.measuring()) {
        done({{}, {}, translated("RemoteControl", measuringText)});
        return;
    }
    // Queued before the start, so that a measurement that ends while start() still runs finds its
    // completion.
    pendingMeasurements_.push_back(std::move(done));
    measurement_.start(inputUID);
}

void RemoteControl::measurementChanged() {
    // The observer also hears of changes during a measurement; the requests stay queued until it
    // has ended.
    if (measurement_.measuring() || pendingMeasurements_.empty()) {
        return;
    }
    MeasurementReport report{measurement_.results(), {}, measurement_.failure()};
    for (const auto& device : state_.devices()) {
        report.outputNames.emplace(device.uid, device.name);
    }
    // The list is emptied before the calls, so a completion that asks for a new measurement adds
    // to a fresh list and not to the one being walked.
    for (auto& done : std::exchange(pendingMeasurements_, {})) {
        // Each waiting request gets its own copy of the report, held until the mix plays with the
        // new offsets.
        whenOffsetsApplied([report, done = std::move(done)](auto failure) mutable {
            // A failure of the measurement itself takes precedence over one from remaking the mix.
            if (failure && !report.failure) {
                report.failure = std::move(failure);
            }
            done(std::move(report));
        });
    }
}

void RemoteControl::undoMeasurement(Completion done) {
    if (measurement_.measuring()) {
        done(translated("RemoteControl", measuringText));
    } else if (!measurement_.canUndo()) {
        done(translated("RemoteControl", nothingToUndoText));
    } else {
        measurement_.undo();
        // The completion follows the same path as a changed offset: at once if nothing is left to
        // apply, otherwise after the remake.
        whenOffsetsApplied(std::move(done));
    }
}

void RemoteControl::toggle(Completion done) {
    // The decision comes from the hot key's own function, so a script and a key press act alike in
    // the same state.
    switch (AppDelegate::hotKeyChoice(state_)) {
    case AppDelegate::HotKeyChoice::nothing:
        done(busyRefusal());
        break;
    case AppDelegate::HotKeyChoice::reset:
        run(false, std::move(done));
        break;
    case AppDelegate::HotKeyChoice::fuse:
        run(true, std::move(done));
        break;
    case AppDelegate::HotKeyChoice::showPanel:
        delegate_.showPanel();
        // Showing the panel counts as success, though sharing has not changed.
        done(std::nullopt);
        break;
    }
}

void RemoteControl::run(bool on, Completion done) {
    // Queued before the operation starts, so a fall of `busy` during the call already finds it.
    pending_.push_back({on, std::move(done)});
    if (on) {
        state_.fuse();
    } else {
        state_.reset();
    }
}

void RemoteControl::stateChanged(AppState::Field field) {
    if (field == AppState::Field::busy && !state_.busy() && !pending_.empty()) {
        // Taken out before any completion runs, since one may start another operation and so add
        // to `pending_`.
        auto finished = std::move(pending_);
        pending_.clear();
        for (auto& [on, done] : finished) {
            // Each request is measured against the mix as it is now: one for "on" succeeds if a
            // mix exists, one for "off" if none does.
            if (state_.aggregate().has_value() == on) {
                done(std::nullopt);
            } else {
                done(state_.errorMessage().value_or(
                    on ? translated("RemoteControl", "Sharing could not be switched on.")
                       : translated("RemoteControl", "Sharing could not be switched off.")));
            }
        }
    }
    // `busy` is read again for each list, because a completion called above may have set off new
    // work; the later lists then wait for that to end.
    if (field == AppState::Field::busy && !state_.busy() && !pendingMixes_.empty()) {
        for (auto& [name, done] : std::exchange(pendingMixes_, {})) {
            done(mixOutcome(name));
        }
    }
    if (field == AppState::Field::busy && !state_.busy() && !pendingOffsets_.empty()) {
        // Without an outcome the list is kept, as the state will remake the mix and the next fall
        // of `busy` looks again.
        if (const auto outcome = offsetOutcome()) {
            for (auto& done : std::exchange(pendingOffsets_, {})) {
                done(*outcome);
            }
        }
    }
    // Runs for every field, not just `busy`, and after the completions above.
    if (statusObserver_) {
        statusObserver_();
    }
}

std::optional<std::optional<std::string>> RemoteControl::offsetOutcome() const {
    if (state_.pendingSyncOffsets().empty()) {
        // A set outer optional with an empty inner one means success; a plain nullopt here would
        // read as "not settled yet".
        return std::optional<std::string>();
    }
    if (state_.errorMessage()) {
        return state_.errorMessage();
    }
    if (state_.disconnectEvent()) {
        return translated("RemoteControl", memberGoneText);
    }
    return std::nullopt; // the state makes the mix anew once it is free
}

RemoteControl::Status RemoteControl::status() const {
    Status status;
    status.sharing = state_.aggregate().has_value();
    status.busy = state_.busy();
    // Walking the devices first puts the ticked outputs in list order. With A, B and C listed and
    // C, A and Z ticked, the result is A, C, Z, where Z comes from the loop below.
    for (const auto& device : state_.devices()) {
        status.outputNames.emplace(device.uid, device.name);
        if (state_.selectedUIDs().contains(device.uid)) {
            status.selectedOutputs.push_back(device.uid);
        }
    }
    // Ticked outputs that are not listed now still count as ticked.
    for (const auto& uid : state_.selectedUIDs()) {
        if (!status.outputNames.contains(uid)) {
            status.selectedOutputs.push_back(uid);
        }
    }
    if (state_.aggregate()) {
        status.mixMembers = state_.aggregate()->deviceUIDs;
    }
    status.syncOffsets = state_.syncOffsets();
    status.pendingSyncOffsets = state_.pendingSyncOffsets();
    // Without a volume the status keeps its defaults: no value, and not muted.
    if (const auto& volume = state_.mixVolume()) {
        status.mixVolume = volume->volume;
        status.mixMuted = volume->muted;
    }
    for (const auto& mix : state_.namedMixes()) {
        status.namedMixes.push_back(mix.name);
    }
    if (const auto* playing = state_.playingNamedMix()) {
        status.playingMix = playing->name;
    }
    return status;
}

} // namespace echomesh
