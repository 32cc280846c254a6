/*
 * Keeps a mix record as lines of a key and a value in a record file. `save` and `load` must agree
 * on the keys, and the device key repeats, one line for each UID in order.
 */
#include "Runtime/MixRecordStore.h"

namespace echomesh {

std::filesystem::path FileMixRecordStore::defaultPath() {
    return RecordFile::statePath("mix-record");
}

std::optional<MixRecord> FileMixRecordStore::load() const {
    const auto lines = file_.load();
    if (!lines) {
        return std::nullopt;
    }
    MixRecord record;
    for (const auto& line : *lines) {
        // Lines of another shape are skipped, as are unknown keys below, so a missing field keeps
        // its default instead of failing the load.
        if (line.size() != 2) {
            continue;
        }
        const auto& key = line[0];
        const auto& value = line[1];
        if (key == "previous-default") {
            record.previousDefaultUID = value;
        } else if (key == "device") {
            record.deviceUIDs.push_back(value);
        } else if (key == "held-default") {
            record.heldDefault = value == "1";
        }
    }
    return record;
}

void FileMixRecordStore::save(const MixRecord& record) {
    std::vector<RecordFile::Line> lines{{"previous-default", record.previousDefaultUID}};
    for (const auto& uid : record.deviceUIDs) {
        lines.push_back({"device", uid});
    }
    lines.push_back({"held-default", record.heldDefault ? "1" : "0"});
    file_.save(lines);
}

void FileMixRecordStore::clear() {
    file_.clear();
}

} // namespace echomesh
