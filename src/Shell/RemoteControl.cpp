#include "Shell/RemoteControl.h"

#include "Runtime/Translation.h"

namespace echomesh {

RemoteControl::RemoteControl(AppState& state, AppDelegate& delegate)
    : state_(state), delegate_(delegate),
      observer_(state.addObserver([this](AppState::Field field) { stateChanged(field); })) {}

RemoteControl::~RemoteControl() {
    state_.removeObserver(observer_);
}

void RemoteControl::setSharing(bool on, Completion done) {
    if (state_.busy()) {
        done(translated("RemoteControl", busyText));
    } else if (state_.aggregate().has_value() == on) {
        done(std::nullopt);
    } else if (on && !state_.soundServerReachable()) {
        done(translated("RemoteControl", unreachableText));
    } else if (on && state_.connectedSelected().size() < 2) {
        done(translated("RemoteControl", tooFewText));
    } else {
        run(on, std::move(done));
    }
}

void RemoteControl::toggle(Completion done) {
    switch (AppDelegate::hotKeyChoice(state_)) {
    case AppDelegate::HotKeyChoice::nothing:
        done(translated("RemoteControl", busyText));
        break;
    case AppDelegate::HotKeyChoice::reset:
        run(false, std::move(done));
        break;
    case AppDelegate::HotKeyChoice::fuse:
        run(true, std::move(done));
        break;
    case AppDelegate::HotKeyChoice::showPanel:
        delegate_.showPanel();
        done(std::nullopt);
        break;
    }
}

void RemoteControl::run(bool on, Completion done) {
    pending_.push_back({on, std::move(done)});
    if (on) {
        state_.fuse();
    } else {
        state_.reset();
    }
}

void RemoteControl::stateChanged(AppState::Field field) {
    if (field == AppState::Field::busy && !state_.busy() && !pending_.empty()) {
        auto finished = std::move(pending_);
        pending_.clear();
        for (auto& [on, done] : finished) {
            if (state_.aggregate().has_value() == on) {
                done(std::nullopt);
            } else {
                done(state_.errorMessage().value_or(
                    on ? translated("RemoteControl", "Sharing could not be switched on.")
                       : translated("RemoteControl", "Sharing could not be switched off.")));
            }
        }
    }
    if (statusObserver_) {
        statusObserver_();
    }
}

RemoteControl::Status RemoteControl::status() const {
    Status status;
    status.sharing = state_.aggregate().has_value();
    status.busy = state_.busy();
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
    return status;
}

} // namespace echomesh
