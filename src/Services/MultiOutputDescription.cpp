/*
 * Turns the dictionary that asks for a multi-output device into a checked struct, and works out
 * from the sync offsets how long a member must wait. The reader fills a local struct and moves it
 * out only after the last check, so a refused description leaves the caller's struct untouched.
 * The two offset methods then need nothing but that struct.
 */
#include "Services/MultiOutputDescription.h"

#include <algorithm>

namespace echomesh {

OSStatus readMultiOutputDescription(const AudioDictionary& description,
                                    MultiOutputDescription& outDescription) {
    const auto* uid = description.string(kAudioAggregateDeviceUIDKey);
    const auto* name = description.string(kAudioAggregateDeviceNameKey);
    const auto* memberList = description.find(kAudioAggregateDeviceSubDeviceListKey);
    const auto* members =
        memberList == nullptr ? nullptr : std::get_if<std::vector<AudioDictionary>>(memberList);
    if (uid == nullptr || uid->empty() || name == nullptr || members == nullptr ||
        members->empty()) {
        return kAudio_ParamError;
    }
    MultiOutputDescription read{*uid, *name, {}, {}, {}};
    for (const auto& member : *members) {
        const auto* memberUID = member.string(kAudioSubDeviceUIDKey);
        if (memberUID == nullptr) {
            return kAudio_ParamError;
        }
        if (const auto* offset = member.find(kAudioSubDeviceSyncOffsetKey)) {
            const auto* milliseconds = std::get_if<std::int64_t>(offset);
            if (milliseconds == nullptr || *milliseconds < 0 ||
                *milliseconds > std::int64_t{longestSyncOffsetMs}) {
                return kAudio_ParamError;
            }
            // Zero is left out because a missing entry already counts as 0. When a UID is listed
            // twice, emplace keeps its first non-zero offset.
            if (*milliseconds > 0) {
                read.syncOffsetsMs.emplace(*memberUID, static_cast<std::uint32_t>(*milliseconds));
            }
        }
        if (std::find(read.memberUIDs.begin(), read.memberUIDs.end(), *memberUID) ==
            read.memberUIDs.end()) {
            read.memberUIDs.push_back(*memberUID);
        }
    }
    const auto* master = description.string(kAudioAggregateDeviceMasterSubDeviceKey);
    const bool masterIsMember =
        master != nullptr &&
        std::find(read.memberUIDs.begin(), read.memberUIDs.end(), *master) != read.memberUIDs.end();
    // front() has an element here: the list was not empty, and a member without a UID has already
    // returned.
    read.clockUID = masterIsMember ? *master : read.memberUIDs.front();
    outDescription = std::move(read);
    return noErr;
}

std::uint32_t MultiOutputDescription::largestSyncOffsetMs() const {
    std::uint32_t largest = 0;
    for (const auto& [member, offset] : syncOffsetsMs) {
        largest = std::max(largest, offset);
    }
    return largest;
}

// With offsets 0, 120 and 200 the largest is 200, so the waits are 200, 80 and 0. The subtraction
// cannot go below zero, and a position past the last member makes at() throw.
std::uint32_t MultiOutputDescription::waitOfMemberMs(std::size_t position) const {
    const auto own = syncOffsetsMs.find(memberUIDs.at(position));
    return largestSyncOffsetMs() - (own == syncOffsetsMs.end() ? 0 : own->second);
}

} // namespace echomesh
