/*
 * Keeps the user's saved mixes and plays them. Saving, renaming and deleting change a copy of
 * `namedMixes_` and hand it to storeNamedMixes(), so an edit that is refused leaves the list as it
 * was. Playing a mix first puts its volumes and ticks into the state, then takes one of three
 * ways: fuse() when nothing plays, new volumes and offsets when the same outputs play already, or
 * switchMix() when others do.
 */
#include "Runtime/OutsideText.h"
#include "Runtime/Translation.h"
#include "State/AppState.h"
#include "State/DeviceLookup.h"
#include "State/PrimaryDeviceOrder.h"

#include <algorithm>

namespace echomesh {

namespace {

std::vector<NamedMix>::const_iterator findMix(const std::vector<NamedMix>& mixes,
                                              std::string_view name) {
    return std::find_if(mixes.begin(), mixes.end(),
                        [name](const NamedMix& mix) { return mix.name == name; });
}

// The saved mix's outputs that are listed now, in list order.
std::vector<std::string> connectedOutputs(const NamedMix& mix,
                                          const std::vector<AudioDevice>& devices) {
    std::vector<std::string> uids;
    for (const auto& output : mix.outputs) {
        uids.push_back(output.uid);
    }
    return uidsOf(listedAmong(devices, uids));
}

// The same outputs, whatever their order.
bool sameOutputs(std::vector<std::string> lhs, std::vector<std::string> rhs) {
    std::sort(lhs.begin(), lhs.end());
    std::sort(rhs.begin(), rhs.end());
    return lhs == rhs;
}

} // namespace

// A mix saved with A, B and C counts as playing while C is away and A and B play. Where two saved
// mixes match, the first in the list is given. The pointer goes into `namedMixes_` and must not be
// kept across a change of that list.
const NamedMix* AppState::playingNamedMix() const {
    if (!aggregate_) {
        return nullptr;
    }
    for (const auto& mix : namedMixes_) {
        if (sameOutputs(connectedOutputs(mix, devices_), aggregate_->deviceUIDs)) {
            return &mix;
        }
    }
    return nullptr;
}

void AppState::storeNamedMixes(std::vector<NamedMix> mixes) {
    assign(namedMixes_, std::move(mixes), Field::namedMixes);
    // Made from the field, since `mixes` was moved into it above.
    services_.defaults.setRecords(DefaultsKeys::savedMixes, namedMixRecords(namedMixes_));
}

std::optional<std::string> AppState::saveMix(std::string_view name) {
    const auto kept = mixNameFrom(name);
    if (!kept) {
        return translated("AppState", mixNameInvalidText);
    }
    // Ticks count here, connected or not: with two ticked and one of them unplugged the mix can be
    // saved, though playMix() refuses it until both are back.
    if (selectedUIDs_.size() < 2) {
        return translated("AppState", tooFewToSaveText);
    }
    NamedMix mix{*kept, {}};
    // Listed outputs in the list's order, then ticked ones that are not connected now.
    auto uids = uidsOf(connectedSelected());
    for (const auto& uid : selectedUIDs_) {
        if (std::find(uids.begin(), uids.end(), uid) == uids.end()) {
            uids.push_back(uid);
        }
    }
    for (const auto& uid : uids) {
        // Without a stored volume the field stays empty, and playMix() leaves that output's volume
        // alone. Without a stored offset it is 0, which playMix() does pass on, taking back an
        // offset set since.
        NamedMix::Output output{uid, std::nullopt, 0};
        if (const auto volume = deviceVolumes_.find(uid); volume != deviceVolumes_.end()) {
            output.volume = std::clamp(volume->second, 0.0F, 1.0F);
        }
        if (const auto offset = syncOffsets_.find(uid); offset != syncOffsets_.end()) {
            output.syncOffsetMs = offset->second;
        }
        mix.outputs.push_back(std::move(output));
    }
    auto mixes = namedMixes_;
    if (const auto existing = findMix(mixes, mix.name); existing != mixes.end()) {
        // The index turns findMix()'s const iterator into a writable element. A replaced mix keeps
        // its place and is accepted with the list full, since the limit applies only to a new
        // name.
        mixes[static_cast<std::size_t>(existing - mixes.begin())] = std::move(mix);
    } else if (mixes.size() == mostNamedMixes) {
        return translated("AppState", tooManyMixesText);
    } else {
        mixes.push_back(std::move(mix));
    }
    storeNamedMixes(std::move(mixes));
    return std::nullopt;
}

std::optional<std::string> AppState::renameMix(const std::string& name, std::string_view newName) {
    const auto kept = mixNameFrom(newName);
    if (!kept) {
        return translated("AppState", mixNameInvalidText);
    }
    auto mixes = namedMixes_;
    const auto mix = findMix(mixes, name);
    if (mix == mixes.end()) {
        return filledIn(translated("AppState", unknownMixText), {isolatedLine(name)});
    }
    // The same name again is a success with nothing to store; without this the check below would
    // find the mix itself and call its name taken.
    if (*kept == name) {
        return std::nullopt;
    }
    if (findMix(mixes, *kept) != mixes.end()) {
        return filledIn(translated("AppState", mixNameTakenText), {isolatedLine(*kept)});
    }
    mixes[static_cast<std::size_t>(mix - mixes.begin())].name = *kept;
    storeNamedMixes(std::move(mixes));
    return std::nullopt;
}

void AppState::deleteMix(const std::string& name) {
    auto mixes = namedMixes_;
    if (const auto mix = findMix(mixes, name); mix != mixes.end()) {
        mixes.erase(mix);
        storeNamedMixes(std::move(mixes));
    }
}

Task AppState::playMix(std::string name) {
    const auto found = findMix(namedMixes_, name);
    if (found == namedMixes_.end()) {
        assign(errorMessage_,
               filledIn(translated("AppState", unknownMixText), {isolatedLine(name)}),
               Field::errorMessage);
        co_return;
    }
    // A copy: the assignments below tell the observers, and an observer that edits the saved mixes
    // would leave `found` dangling.
    const auto mix = *found;
    auto members = connectedOutputs(mix, devices_);
    if (members.size() < 2) {
        assign(errorMessage_,
               filledIn(translated("AppState", mixNotConnectedText), {isolatedLine(mix.name)}),
               Field::errorMessage);
        co_return;
    }
    assign(errorMessage_, std::nullopt, Field::errorMessage);
    if (leftMember_) { // another mix: nothing left to add back
        assign(leftMember_, std::nullopt, Field::leftMember);
    }
    for (const auto& output : mix.outputs) {
        if (output.volume) {
            storeVolume(output.uid, *output.volume);
        }
    }
    SyncOffsets offsets;
    for (const auto& output : mix.outputs) {
        offsets.emplace(output.uid, output.syncOffsetMs);
    }
    // Ticks taken back by the user are not given back by a server that returns.
    serverReturn_.reset();
    awaitedPlayers_.reset();
    // fuse() takes its members from the ticks, so they must be set before it runs.
    assign(selectedUIDs_, std::set<std::string>(members.begin(), members.end()),
           Field::selectedUIDs);
    persistSelection();
    if (!aggregate_) {
        setSyncOffsets(offsets);
        co_await fuse();
        co_return;
    }
    if (sameOutputs(members, aggregate_->deviceUIDs)) {
        loadVolumesIntoDevices();
        setSyncOffsets(offsets); // made anew where they changed
        co_return;
    }
    // Busy first: the new mix is made with the new offsets, the old one is not made anew for
    // them before it goes.
    assign(busy_, true, Field::busy);
    setSyncOffsets(offsets);
    co_await switchMix(std::move(members));
}

// At least one of `memberUIDs` must be listed, or there is no primary device to take. `aggregate_`
// is copied because it may change during the wait.
Task AppState::switchMix(std::vector<std::string> memberUIDs) {
    const auto old = *aggregate_;
    const auto listed = listedAmong(devices_, memberUIDs);
    const auto primary = *primaryDevice(listed);
    const auto offsets = syncOffsetsOf(memberUIDs);
    std::optional<AudioObjectID> device;
    // The default from before sharing began is handed on, not the old mix, so that switching off
    // later still gives it back. `true` says that a mix of ours holds the default already.
    co_await makeDefaultMultiOutput(memberUIDs, primary.uid, offsets, old.originalDefaultUID, true,
                                    device);
    if (tearingDown_ || !device) {
        co_return; // the old mix plays on; the failure is said
    }
    takeOverMix(old, AggregateState{memberUIDs, primary.uid, primary.nominalSampleRate,
                                    old.originalDefaultUID, *device, offsets});
    loadVolumesIntoDevices();
}

} // namespace echomesh
