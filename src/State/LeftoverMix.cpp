#include "State/LeftoverMix.h"

#include <algorithm>

namespace echomesh {

void undoLeftoverMix(AudioDeviceManager& manager, MixRecordStore& records) {
    const auto record = records.load();
    const auto defaultBefore = manager.defaultOutputDeviceID();
    const auto destroyed = manager.destroyLeftoverMultiOutputDevices({});
    if (!record) {
        return;
    }
    bool undone = true;
    // A default of ours goes back, and one the server chose when ours went; one the user
    // chose while sharing stays.
    const bool defaultWasOurs = defaultBefore && std::find(destroyed.begin(), destroyed.end(),
                                                           *defaultBefore) != destroyed.end();
    if ((defaultWasOurs || record->heldDefault) && !record->previousDefaultUID.empty()) {
        if (const auto previous = manager.deviceIDForUID(record->previousDefaultUID)) {
            try {
                manager.setDefaultOutputDevice(*previous);
            } catch (const AudioManagerError&) {
                undone = false;
            }
        }
    }
    // A device of ours that would not go is still to be undone.
    for (const auto& uid : record->deviceUIDs) {
        undone = undone && !manager.deviceIDForUID(uid);
    }
    if (undone) {
        records.clear();
    }
}

} // namespace echomesh
