#pragma once

#include "Runtime/DefaultsStore.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/SystemNotifier.h"
#include "Services/SimulatedHardwareFixture.h"
#include "State/AppState.h"

#include <memory>
#include <string>
#include <vector>

namespace echomesh {

// An AppState over simulated hardware and a virtual clock, with a journal of what the state
// announced (field assignments and "EchomeshStateChanged" posts) in the order it happened.
class AppStateTest : public SimulatedHardwareTest {
  protected:
    using Field = AppState::Field;

    static const char* fieldName(Field field) {
        switch (field) {
        case Field::devices:
            return "devices";
        case Field::selectedUIDs:
            return "selectedUIDs";
        case Field::aggregate:
            return "aggregate";
        case Field::defaultDeviceUID:
            return "defaultDeviceUID";
        case Field::busy:
            return "busy";
        case Field::disconnectEvent:
            return "disconnectEvent";
        case Field::errorMessage:
            return "errorMessage";
        case Field::hasShownWelcome:
            return "hasShownWelcome";
        case Field::deviceVolumes:
            return "deviceVolumes";
        case Field::soundServerReachable:
            return "soundServerReachable";
        case Field::syncOffsets:
            return "syncOffsets";
        case Field::liveVolumes:
            return "liveVolumes";
        case Field::mixVolume:
            return "mixVolume";
        case Field::namedMixes:
            return "namedMixes";
        case Field::keepPlaying:
            return "keepPlaying";
        case Field::leftMember:
            return "leftMember";
        }
        return "?";
    }

    AppState& makeState() {
        state.reset();
        state = std::make_unique<AppState>(
            AppState::Services{manager, loop, defaults, notifier, center, mixRecords});
        state->addObserver([this](Field field) { journal.emplace_back(fieldName(field)); });
        return *state;
    }

    void TearDown() override {
        loop.runUntilIdle();
        state.reset();
    }

    // Ticks the UIDs that are not selected yet (a new state may have loaded a selection).
    void select(const std::vector<std::string>& uids) {
        for (const auto& uid : uids) {
            if (!state->selectedUIDs().contains(uid)) {
                state->toggle(uid);
            }
        }
    }

    // Selects the given UIDs, fuses and lets the fuse finish.
    AppState& fusedState(const std::vector<std::string>& uids) {
        auto& appState = state ? *state : makeState();
        select(uids);
        appState.fuse();
        loop.runUntilIdle();
        EXPECT_TRUE(appState.aggregate().has_value()) << appState.errorMessage().value_or("");
        journal.clear();
        hardware.clearCalls();
        stateChangedPosts = 0;
        return appState;
    }

    // The calls that change the audio setup, readably: "create [a, b] master a",
    // "default <uid>", "destroy <id>", "volume <uid> <element>=<value>".
    std::vector<std::string> audioChanges() const {
        std::vector<std::string> changes;
        for (const auto& call : hardware.calls()) {
            switch (call.function) {
            case Function::createAggregateDevice: {
                std::string text = "create [";
                const auto& members = std::get<std::vector<AudioDictionary>>(
                    *call.description->find(kAudioAggregateDeviceSubDeviceListKey));
                for (std::size_t index = 0; index < members.size(); ++index) {
                    text += (index == 0 ? "" : ", ") + *members[index].string("uid");
                    if (const auto* offset = members[index].find(kAudioSubDeviceSyncOffsetKey)) {
                        text += "+" + std::to_string(std::get<std::int64_t>(*offset));
                    }
                }
                changes.push_back(
                    text + "] master " +
                    *call.description->string(kAudioAggregateDeviceMasterSubDeviceKey));
                break;
            }
            case Function::destroyAggregateDevice:
                changes.push_back("destroy " + std::to_string(call.object));
                break;
            case Function::setPropertyData:
                if (call.address.mSelector == kAudioHardwarePropertyDefaultOutputDevice) {
                    changes.push_back("default " + uidOf(std::get<std::uint32_t>(call.value)));
                } else if (call.address.mSelector == kAudioDevicePropertyVolumeScalar) {
                    changes.push_back("volume " + uidOf(call.object) + " " +
                                      std::to_string(call.address.mElement) + "=" +
                                      propertyValueText(call.value));
                }
                break;
            default:
                break;
            }
        }
        return changes;
    }

    std::string uidOf(AudioObjectID id) const {
        const auto* device = hardware.device(id);
        return device != nullptr ? device->uid : std::to_string(id);
    }

    std::optional<std::vector<std::string>> storedSelection() const {
        return defaults.stringArray(DefaultsKeys::selectedUIDs);
    }

    MemoryDefaultsStore defaults;
    RecordingSystemNotifier notifier;
    NotificationCenter center;
    MemoryMixRecordStore mixRecords;
    std::vector<std::string> journal;
    int stateChangedPosts = 0;
    std::unique_ptr<AppState> state;

  private:
    NotificationCenter::ObserverToken stateChangedObserver_ =
        center.addObserver(echomeshStateChanged, [this](const Notification&) {
            ++stateChangedPosts;
            journal.emplace_back("posted");
        });
};

// The outputs most of the state's and the panel's tests share: built-in speakers at 48 kHz
// (the default output), a USB DAC at 96 kHz, Bluetooth headphones at 44.1 kHz and, unless left
// out, an HDMI monitor at 48 kHz.
class StandardOutputsTest : public AppStateTest {
  protected:
    void addStandardOutputs(bool withMonitor = true) {
        speakers = addOutput("builtin", "Speakers", TransportType::builtIn, 48000);
        addOutput("usb", "USB DAC", TransportType::usb, 96000);
        addOutput("bt", "Headphones", TransportType::bluetooth, 44100);
        if (withMonitor) {
            addOutput("hdmi", "Monitor", TransportType::hdmi, 48000);
        }
        hardware.makeDefaultOutput(speakers);
    }

    AudioObjectID speakers = 0;
};

// A USB DAC at 44.1 kHz, built-in speakers at 48 kHz (the default output) and Bluetooth
// headphones at 48 kHz: the order and rates the fuse's choices are tested on.
class ThreeOutputsTest : public AppStateTest {
  protected:
    void SetUp() override {
        addOutput("usb", "USB DAC", TransportType::usb, 44100);
        speakers = addOutput("builtin", "Speakers", TransportType::builtIn, 48000);
        addOutput("bt", "Headphones", TransportType::bluetooth, 48000);
        hardware.makeDefaultOutput(speakers);
    }

    AudioObjectID speakers = 0;
};

} // namespace echomesh
