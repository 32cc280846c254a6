#pragma once

#include "Runtime/DefaultsStore.h"
#include "Runtime/ManualMainLoop.h"
#include "Runtime/MixRecordStore.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/SystemNotifier.h"
#include "Services/AudioDeviceManager.h"
#include "Services/Simulated/SimulatedAudioHardware.h"
#include "Services/Simulated/SimulatedRoom.h"
#include "State/AppState.h"
#include "State/OffsetMeasurement.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace echomesh {

// A state on simulated hardware, set up as one situation of the panel.
class PreviewWorld {
  public:
    PreviewWorld();
    ~PreviewWorld();

    AudioObjectID addOutput(const std::string& uid, const std::string& name,
                            TransportType transport, double rate);
    // Creates the state and its measurement; the welcome is confirmed unless `firstStart`.
    AppState& start(bool firstStart = false);
    // Lets every wait of the running operations pass.
    void settle() { loop.runUntilIdle(); }

    ManualMainLoop loop;
    SimulatedAudioHardware hardware;
    AudioDeviceManager manager{hardware, loop};
    MemoryDefaultsStore defaults;
    RecordingSystemNotifier notifier;
    NotificationCenter center;
    MemoryMixRecordStore mixRecords;
    std::unique_ptr<AppState> state;
    // Where the measurement's test sounds are heard.
    SimulatedRoom room{loop};
    NoMediaPlayers players;
    std::unique_ptr<OffsetMeasurement> measurement;
};

struct PreviewScene {
    std::string name;
    std::function<void(PreviewWorld&)> build;
    // Parts of the panel opened as a click would open them: (object name, property) set true.
    std::vector<std::pair<std::string, std::string>> opened = {};
};

// Every situation the panel must look right in, each in light and in dark appearance.
std::vector<PreviewScene> previewScenes();

} // namespace echomesh
