/*
 * Turns the application state into the panel's texts, switch states, banners and device sections.
 * Nothing is stored here: each function reads the state afresh, so a view has to ask again after a
 * change. The two banners hang on the same disconnect event: while there is one, disconnectBanner
 * answers and leftMemberBanner stays empty. deviceSections also questions the hardware, through
 * supportsVolume; the rest need no more than their arguments.
 */
#include "Views/ContentViewModel.h"

#include "Models/SnapcastPlayer.h"
#include "Runtime/OutsideText.h"
#include "Runtime/Translation.h"
#include "State/DeviceLookup.h"
#include "State/RemainingMembers.h"
#include "Views/AggregateCardModel.h"
#include "Views/NumberText.h"

#include <algorithm>

namespace echomesh {

// The order of the checks sets the priority: an active mix is reported even when the sound server
// cannot be reached, and an unreachable server is named before an empty device list, which would
// otherwise read as no outputs found.
std::string subtitle(const AppState& state) {
    if (state.aggregate()) {
        return translated("Panel", "Multi-Output active");
    }
    if (!state.soundServerReachable()) {
        return translated("Panel", "Sound server not reachable");
    }
    const auto count = state.devices().size();
    if (count == 0) {
        return translated("Panel", "No outputs found");
    }
    const auto outputs = static_cast<int>(count);
    return translated("Panel", "%n output(s) detected", nullptr, outputs);
}

std::string toggleSubtitle(const AppState& state) {
    if (const auto& mix = state.aggregate()) {
        // The members that play now, as the card counts them: not one that went.
        const auto members = static_cast<int>(aggDevices(*mix, state.devices()).size());
        return translated("Panel", "Audio mirrored on %n device(s)", nullptr, members);
    }
    // Counts the selected devices that are connected, not the whole selection. The texts change at
    // the same threshold of two that shareSwitchEnabled uses, so "ready to share" appears only
    // from two devices on.
    const auto ready = state.connectedSelected().size();
    if (ready == 0) {
        return translated("Panel", "Select two or more devices below");
    }
    if (ready == 1) {
        return translated("Panel", "Select one more device to share");
    }
    const auto devices = static_cast<int>(ready);
    return translated("Panel", "%n device(s) ready to share", nullptr, devices);
}

bool shareSwitchIsOn(const AppState& state) {
    return state.aggregate().has_value();
}

// Reachability is required in both directions: without the server, an active mix cannot be
// switched off here either.
bool shareSwitchEnabled(const AppState& state) {
    return state.soundServerReachable() &&
           (state.aggregate() || state.connectedSelected().size() >= 2);
}

std::optional<DisconnectBannerModel> disconnectBanner(const AppState& state) {
    const auto& event = state.disconnectEvent();
    if (!event) {
        return std::nullopt;
    }
    const auto& mix = state.aggregate();
    // Uses the same two helpers the rebuild rule is written in, so the label matches the outcome:
    // a mix of three that loses one keeps two and offers "Rebuild", a mix of two keeps one and
    // offers "Reset". Without a mix it is "Reset" as well.
    const bool rebuilds = mix && remainsAMix(remainingMemberUIDs(*mix, *event));
    return DisconnectBannerModel{
        filledIn(translated("Panel", "\"%1\" disconnected"), {isolatedLine(event->deviceName)}),
        rebuilds ? translated("Panel", "Rebuild") : translated("Panel", "Reset"), !state.busy()};
}

std::optional<LeftMemberBannerModel> leftMemberBanner(const AppState& state) {
    const auto& left = state.leftMember();
    if (!left || !state.aggregate() || state.disconnectEvent()) {
        return std::nullopt;
    }
    // The device counts as back once its UID is listed again; this decides both the body text and,
    // when nothing else is running, whether the button works.
    const bool back = firstWithUID(state.devices(), left->deviceUID) != nullptr;
    const auto name = isolatedLine(left->deviceName);
    return LeftMemberBannerModel{
        filledIn(translated("Panel", "\"%1\" left the mix"), {name}),
        back ? translated("Panel", "The mix plays on without it. It is back now.")
             : translated("Panel", "The mix plays on without it. Once it is back, it can join "
                                   "again."),
        filledIn(translated("Panel", "Add %1 back"), {name}),
        back && !state.busy(),
    };
}

bool showsLatencyHint(const AppState& state) {
    if (state.aggregate()) {
        return false;
    }
    const auto members = state.connectedSelected();
    if (members.size() < 2) {
        return false;
    }
    const auto wireless = [](const AudioDevice& device) {
        return device.group() == Group::wireless;
    };
    // Some but not all: one wireless and one wired device give the hint, two wireless ones do not.
    return std::any_of(members.begin(), members.end(), wireless) &&
           !std::all_of(members.begin(), members.end(), wireless);
}

std::string sectionTitle(Group group) {
    switch (group) {
    case Group::builtIn:
        return translated("Panel", "Built-In");
    case Group::wireless:
        return translated("Panel", "Wireless");
    case Group::wired:
        break;
    }
    return translated("Panel", "Wired");
}

// Element 0 is returned only when settable; otherwise the loop goes on to element 1, whose answer
// is final either way. `settable` starts as false on each pass, so a query that fails without
// writing it counts as no.
bool supportsVolume(AudioHardware& hardware, AudioObjectID device) {
    for (const AudioObjectPropertyElement element : {0U, 1U}) {
        bool settable = false;
        hardware.isPropertySettable(
            device, outputAddress(kAudioDevicePropertyVolumeScalar, element), settable);
        if (element == 1 || settable) {
            return settable;
        }
    }
    return false;
}

std::string otherRoomsTitle() {
    return translated("Panel", "Other Rooms");
}

std::vector<DeviceSection> deviceSections(const AppState& state, AudioHardware& hardware) {
    const auto& mix = state.aggregate();
    // Gives `members` something to refer to when there is no mix. It has to stay a named local,
    // since rowOf reads it through that reference until the function ends.
    const std::vector<std::string> noMembers;
    const auto& members = mix ? mix->deviceUIDs : noMembers;
    const auto rowOf = [&](const AudioDevice& device) {
        const auto stored = state.deviceVolumes().find(device.uid);
        const auto live = state.liveVolumes().find(device.uid);
        // The stored volume, or full volume when none is stored, is only the fallback. A live
        // entry replaces the whole value, mute included: stored 0.4 with live 0.7 shows 0.7.
        auto volume = DeviceVolume{stored != state.deviceVolumes().end() ? stored->second : 1.0F};
        if (live != state.liveVolumes().end()) {
            volume = live->second;
        }
        // Filled by position, so the order must follow the fields of DeviceRowInputs; two
        // neighbouring bools swapped would still compile.
        return DeviceRowInputs{
            device,
            state.selectedUIDs().contains(device.uid),
            mix.has_value(),
            state.defaultDeviceUID() == device.uid,
            std::find(members.begin(), members.end(), device.uid) != members.end(),
            volume.volume,
            volume.muted,
            supportsVolume(hardware, device.id),
        };
    };
    std::vector<DeviceSection> sections;
    for (const auto group : allGroupCases) {
        DeviceSection section{sectionTitle(group), {}};
        for (const auto& device : state.devices()) {
            // Snapcast players are kept out whatever their group, as they get the section of their
            // own below and would otherwise be listed twice.
            if (device.group() == group && !isSnapcastPlayer(device.uid)) {
                section.rows.push_back(rowOf(device));
            }
        }
        sections.push_back(std::move(section));
    }
    DeviceSection otherRooms{otherRoomsTitle(), {}};
    for (const auto& device : state.devices()) {
        if (isSnapcastPlayer(device.uid)) {
            otherRooms.rows.push_back(rowOf(device));
        }
    }
    sections.push_back(std::move(otherRooms));
    // Empty sections go last of all, after the fixed order is built, so the remaining ones keep
    // it.
    std::erase_if(sections, [](const DeviceSection& section) { return section.rows.empty(); });
    return sections;
}

std::optional<double> scrollAreaHeight(double measuredContentHeight) {
    // Written as a negation so that NaN is turned away along with zero and negative heights. A
    // measured 200 is returned as it is, 500 becomes 340.
    if (!(measuredContentHeight > 0)) {
        return std::nullopt;
    }
    return std::min(measuredContentHeight, maximumListHeight);
}

} // namespace echomesh
