#include "State/LeftoverMix.h"

#include <algorithm>

namespace echomesh {

void undoLeftoverMix(AudioDeviceManager& manager, MixRecordStore& records) {
    const auto record = records.load();
    const auto defaultBefore = manager.defaultOutputDeviceID();
    std::vector<std::string> recorded;
    std::vector<AudioObjectID> recordedListed;
    if (record) {
        for (const auto& uid : record->deviceUIDs) {
            if (uid.starts_with(AudioDeviceManager::multiOutputUIDPrefix)) {
                recorded.push_back(uid);
                if (const auto id = manager.deviceIDForUID(uid)) {
                    recordedListed.push_back(*id);
                }
            }
        }
    }
    const auto destroyed = manager.destroyLeftoverMultiOutputDevices({});
    if (!record) {
        return;
    }
    bool undone = true;
    // The record's own device was the default; or the record says the mix held it (its device
    // went with the server, or in a rebuild, and the server chose a default of its own), and
    // names a device of ours. A default the user chose while sharing is recorded as not held,
    // and stays; names in the record that are not our devices' count for nothing.
    const bool recordedWasDefault =
        defaultBefore &&
        std::find(recordedListed.begin(), recordedListed.end(), *defaultBefore) !=
            recordedListed.end() &&
        std::find(destroyed.begin(), destroyed.end(), *defaultBefore) != destroyed.end();
    const bool heldAndGone = record->heldDefault && !recorded.empty();
    if ((recordedWasDefault || heldAndGone) && !record->previousDefaultUID.empty()) {
        if (const auto previous = manager.deviceIDForUID(record->previousDefaultUID)) {
            try {
                manager.setDefaultOutputDevice(*previous);
            } catch (const AudioManagerError&) {
                undone = false;
            }
        }
    }
    // A device of ours that would not go is still to be undone.
    for (const auto& uid : recorded) {
        undone = undone && !manager.deviceIDForUID(uid);
    }
    if (undone) {
        records.clear();
    }
}

} // namespace echomesh
