#include "Views/ContentViewModel.h"

#include "Runtime/OutsideText.h"
#include "State/RemainingMembers.h"
#include "Views/NumberText.h"
#include "Views/PanelTexts.h"

#include <algorithm>
#include <cctype>

namespace echomesh {

std::string subtitle(const AppState& state) {
    if (state.aggregate()) {
        return PanelTexts::multiOutputActive;
    }
    if (!state.soundServerReachable()) {
        return PanelTexts::serverNotReachable;
    }
    const auto count = state.devices().size();
    if (count == 0) {
        return PanelTexts::noOutputsFound;
    }
    return countText(count, "output") + " detected";
}

std::string toggleSubtitle(const AppState& state) {
    if (const auto& mix = state.aggregate()) {
        return "Audio mirrored on " + countText(mix->deviceUIDs.size(), "device");
    }
    const auto ready = state.connectedSelected().size();
    if (ready == 0) {
        return PanelTexts::selectTwoOrMore;
    }
    if (ready == 1) {
        return PanelTexts::selectOneMore;
    }
    return countText(ready, "device") + " ready to share";
}

bool shareSwitchIsOn(const AppState& state) {
    return state.aggregate().has_value();
}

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
    const bool rebuilds = mix && remainsAMix(remainingMemberUIDs(*mix, *event));
    return DisconnectBannerModel{"\"" + isolatedLine(event->deviceName) + "\" disconnected",
                                 rebuilds ? PanelTexts::rebuild : PanelTexts::reset, !state.busy()};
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
    return std::any_of(members.begin(), members.end(), wireless) &&
           !std::all_of(members.begin(), members.end(), wireless);
}

std::string sectionTitle(Group group) {
    std::string title(rawValue(group));
    bool wordStart = true;
    for (auto& character : title) {
        const auto byte = static_cast<unsigned char>(character);
        const bool letter = std::isalpha(byte) != 0;
        character = static_cast<char>(wordStart ? std::toupper(byte) : std::tolower(byte));
        wordStart = !letter;
    }
    return title;
}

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

std::vector<DeviceSection> deviceSections(const AppState& state, AudioHardware& hardware) {
    const auto& mix = state.aggregate();
    const std::vector<std::string> noMembers;
    const auto& members = mix ? mix->deviceUIDs : noMembers;
    std::vector<DeviceSection> sections;
    for (const auto group : allGroupCases) {
        DeviceSection section{group, sectionTitle(group), {}};
        for (const auto& device : state.devices()) {
            if (device.group() != group) {
                continue;
            }
            const auto stored = state.deviceVolumes().find(device.uid);
            section.rows.push_back(DeviceRowInputs{
                device,
                state.selectedUIDs().contains(device.uid),
                mix.has_value(),
                state.defaultDeviceUID() == device.uid,
                std::find(members.begin(), members.end(), device.uid) != members.end(),
                stored != state.deviceVolumes().end() ? stored->second : 1.0F,
                supportsVolume(hardware, device.id),
            });
        }
        if (!section.rows.empty()) {
            sections.push_back(std::move(section));
        }
    }
    return sections;
}

std::optional<double> scrollAreaHeight(double measuredContentHeight) {
    if (!(measuredContentHeight > 0)) {
        return std::nullopt;
    }
    return std::min(measuredContentHeight, maximumListHeight);
}

} // namespace echomesh
