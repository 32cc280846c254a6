/*
 * Presents the connected Snapcast clients as audio devices on top of an inner AudioHardware, which
 * still answers for objects below firstPlayerID. followControl compares each new status of the
 * control with seen_, the last one, and turns the differences into property notifications; reads
 * of a player are answered from seen_ and writes go to the server. An aggregate that names players
 * is created in the inner hardware with the feed's sink in their place, while the server is told
 * to adjust their latencies and streams. What was there before is kept in mixes_, sent back once
 * the aggregate is destroyed, and written to a record so that the next start can finish the job.
 */
#include "Services/Snapcast/OtherRoomsHardware.h"

#include "Models/SnapcastPlayer.h"
#include "Models/SyncOffset.h"
#include "Runtime/ProgramLog.h"
#include "Runtime/Translation.h"
#include "Services/MultiOutputDescription.h"

#include <algorithm>
#include <cmath>

namespace echomesh {

namespace {

// Players' streams are objects of their own, apart from the players.
constexpr AudioObjectID streamOfPlayer = 0x0800'0000;

// A player has a single volume, on element 0 of the output address: a read of element 1 or 2 is
// answered with kAudioHardwareUnknownPropertyError.
const AudioObjectPropertyAddress playerVolumeAddress =
    outputAddress(kAudioDevicePropertyVolumeScalar, 0);

const AudioObjectPropertyAddress playerMuteAddress = outputAddress(kAudioDevicePropertyMute, 0);

// The one test of what can be written on a player. setPropertyData and isPropertySettable both use
// it, so that they cannot disagree.
bool isPlayerVolume(const AudioObjectPropertyAddress& address) {
    return address == playerVolumeAddress || address == playerMuteAddress;
}

// The callback owns its text and refers to nothing else, so it stays valid however late the answer
// comes, even after the hardware is gone.
SnapcastControl::Done saidWhenFailed(std::string what) {
    return [what = std::move(what)](const std::optional<std::string>& error) {
        if (error) {
            logLine("Snapcast: " + what + ": " + *error);
        }
    };
}

} // namespace

// The four references must outlive this object. followControl runs once by hand because clients
// known before the observer was added would otherwise have no id and be missing from seen_.
OtherRoomsHardware::OtherRoomsHardware(AudioHardware& inner, SnapcastControl& control,
                                       PlayerFeed& feed, PlayerChangeStore& record)
    : inner_(inner), control_(control), feed_(feed), record_(record) {
    controlObserver_ = control_.addObserver([this] { followControl(); });
    followControl();
}

// The observer captures `this`, so it must be gone before the members are.
OtherRoomsHardware::~OtherRoomsHardware() {
    control_.removeObserver(controlObserver_);
}

// Gives nullptr for an id below firstPlayerID, for one never handed out and for a client that is
// not connected. The pointer leads into seen_ and is good only until followControl replaces that.
const SnapcastClient* OtherRoomsHardware::player(AudioObjectID object) const {
    if (object < firstPlayerID) {
        return nullptr;
    }
    for (const auto& [clientID, id] : ids_) {
        if (id == object) {
            const auto* client = seen_.client(clientID);
            return client != nullptr && client->connected ? client : nullptr;
        }
    }
    return nullptr;
}

// try_emplace leaves an existing entry alone, so a client that disconnects and returns is the same
// device as before, and the counter moves on only for a new client.
AudioObjectID OtherRoomsHardware::idOf(const std::string& clientID) {
    const auto [found, added] = ids_.try_emplace(clientID, nextID_);
    if (added) {
        ++nextID_;
    }
    return found->second;
}

void OtherRoomsHardware::followControl() {
    // The new status is in place before any listener is notified, so a listener that reads back
    // gets the new values.
    const auto previous = std::exchange(seen_, control_.status());
    // exchange returns the old value and stores the new one, so the `ready_` after it is already
    // the new one: this holds only when the control turns from not ready to ready. With a mix
    // playing, giving back would undo what that mix has set.
    if (!std::exchange(ready_, control_.ready()) && ready_ && mixes_.empty()) {
        giveBackLeftovers();
    }
    bool listChanged = false;
    for (const auto& before : previous.clients) {
        const auto* now = seen_.client(before.id);
        // A client counts as gone both when the server no longer lists it and when it is listed as
        // disconnected.
        if (before.connected && (now == nullptr || !now->connected)) {
            listChanged = true;
            listeners_.notifyRemoved(ids_.at(before.id));
        }
    }
    for (const auto& now : seen_.clients) {
        // The id is given before the connection is checked, so each client in seen_ has one and
        // the ids_.at calls, here and in getPropertyData, find their entry.
        const auto id = idOf(now.id);
        const auto* before = previous.client(now.id);
        if (!now.connected) {
            continue;
        }
        if (before == nullptr || !before->connected) {
            // A player that has just appeared gets no notifications for its single properties; the
            // change of the device list covers it.
            listChanged = true;
            continue;
        }
        if (before->name() != now.name()) {
            listeners_.notify(id, globalAddress(kAudioObjectPropertyName));
        }
        // setPropertyData has already put its new value into seen_. If 40 was written and the
        // server reports 40, nothing differs and nothing fires; if it reports 35, the listeners
        // hear of the correction.
        if (before->volumePercent != now.volumePercent) {
            listeners_.notify(id, playerVolumeAddress);
        }
        if (before->muted != now.muted) {
            listeners_.notify(id, playerMuteAddress);
        }
    }
    // Sent once after both loops, however many players came or went.
    if (listChanged) {
        listeners_.notify(kAudioObjectSystemObject, kAudioHardwareDevicesAddress);
    }
}

OSStatus OtherRoomsHardware::getPropertyDataSize(AudioObjectID object,
                                                 const AudioObjectPropertyAddress& address,
                                                 std::uint32_t& outSize) {
    // The device list is measured here too, since its length differs from the inner one: the feed
    // is left out and players are added.
    if (player(object) == nullptr &&
        !(object == kAudioObjectSystemObject && address == kAudioHardwareDevicesAddress)) {
        return inner_.getPropertyDataSize(object, address, outSize);
    }
    AudioPropertyValue value;
    // The size comes from a real read, so it follows the same rules and gives the same errors as
    // getPropertyData.
    const auto status = getPropertyData(object, address, value);
    if (status == noErr) {
        outSize = propertyValueByteSize(value);
    }
    return status;
}

OSStatus OtherRoomsHardware::getPropertyData(AudioObjectID object,
                                             const AudioObjectPropertyAddress& address,
                                             AudioPropertyValue& outValue) {
    if (const auto* client = player(object)) {
        return readPlayer(*client, object, address, outValue);
    }
    // An id from the players' range without a connected client ends here and is not passed on to
    // the inner hardware.
    if (object >= firstPlayerID) {
        return kAudioHardwareBadObjectError;
    }
    if (object != kAudioObjectSystemObject || address != kAudioHardwareDevicesAddress) {
        return inner_.getPropertyData(object, address, outValue);
    }
    AudioPropertyValue innerList;
    if (const auto status = inner_.getPropertyData(object, address, innerList); status != noErr) {
        return status;
    }
    auto ids = std::get<std::vector<AudioObjectID>>(innerList);
    // The feed is no output of the user's: it stands for the players.
    const AudioPropertyValue feedUID{feed_.sinkUID()};
    // A device whose UID cannot be read stays in the list; one is taken out only when its UID was
    // read and equals the feed's.
    std::erase_if(ids, [&](AudioObjectID id) {
        AudioPropertyValue uid;
        return inner_.getPropertyData(id, globalAddress(kAudioDevicePropertyDeviceUID), uid) ==
                   noErr &&
               uid == feedUID;
    });
    // No players while the sound server is away: no mix could play them.
    if (!ids.empty()) {
        // Emptiness is tested after the feed was taken out, so a list that held nothing but the
        // feed gets no players either.
        for (const auto& client : seen_.clients) {
            if (client.connected) {
                ids.push_back(ids_.at(client.id));
            }
        }
    }
    outValue = std::move(ids);
    return noErr;
}

// Also tells which properties a player has at all: setPropertyData and isPropertySettable call it
// just for the status. A known selector with the wrong scope or element counts as unknown.
OSStatus OtherRoomsHardware::readPlayer(const SnapcastClient& client, AudioObjectID object,
                                        const AudioObjectPropertyAddress& address,
                                        AudioPropertyValue& outValue) const {
    const bool global = address.mScope == kAudioObjectPropertyScopeGlobal &&
                        address.mElement == kAudioObjectPropertyElementMain;
    switch (address.mSelector) {
    case kAudioObjectPropertyName:
        if (global) {
            outValue = client.name();
            return noErr;
        }
        break;
    case kAudioDevicePropertyDeviceUID:
        if (global) {
            outValue = snapcastPlayerUID(client.id);
            return noErr;
        }
        break;
    case kAudioDevicePropertyTransportType:
        if (global) {
            outValue = std::uint32_t{playerTransportCode};
            return noErr;
        }
        break;
    case kAudioDevicePropertyNominalSampleRate:
        if (global) {
            outValue = playerSampleRate;
            return noErr;
        }
        break;
    case kAudioDevicePropertyStreams:
        // The input scope gets an empty list, other scopes one stream. The stream's id keeps the
        // player's distance from firstPlayerID: the player at firstPlayerID + 2 has stream
        // 0x08000002.
        if (address.mElement == kAudioObjectPropertyElementMain) {
            outValue = address.mScope == kAudioObjectPropertyScopeInput
                           ? std::vector<AudioObjectID>{}
                           : std::vector<AudioObjectID>{streamOfPlayer + (object - firstPlayerID)};
            return noErr;
        }
        break;
    case kAudioDevicePropertyVolumeScalar:
        if (address == playerVolumeAddress) {
            // The server counts in whole percent, the property from 0 to 1: 40 is read as 0.4.
            // setPropertyData converts the other way.
            outValue = static_cast<float>(client.volumePercent) / 100.0F;
            return noErr;
        }
        break;
    case kAudioDevicePropertyMute:
        if (address == playerMuteAddress) {
            outValue = std::uint32_t{client.muted ? 1U : 0U};
            return noErr;
        }
        break;
    default:
        break;
    }
    return kAudioHardwareUnknownPropertyError;
}

OSStatus OtherRoomsHardware::setPropertyData(AudioObjectID object,
                                             const AudioObjectPropertyAddress& address,
                                             const AudioPropertyValue& value) {
    if (object == kAudioObjectSystemObject && address == kAudioHardwareDefaultOutputDeviceAddress) {
        // A value that is not a 32-bit id, or an id below the players' range, goes on to the inner
        // hardware.
        if (const auto* id = std::get_if<std::uint32_t>(&value); id && *id >= firstPlayerID) {
            return kAudioHardwareBadDeviceError; // a player is played only through a mix
        }
    }
    const auto* client = player(object);
    if (client == nullptr) {
        return object >= firstPlayerID ? kAudioHardwareBadObjectError
                                       : inner_.setPropertyData(object, address, value);
    }
    if (!isPlayerVolume(address)) {
        // The read serves only to tell the two errors apart: a property that exists but cannot be
        // written, such as the name, and one a player does not have.
        AudioPropertyValue current;
        return readPlayer(*client, object, address, current) == noErr
                   ? kAudioHardwareIllegalOperationError
                   : kAudioHardwareUnknownPropertyError;
    }
    // The server is sent volume and mute together, so both start from the present state and one is
    // replaced: muting a player at 40 sends 40 and true.
    auto percent = client->volumePercent;
    auto muted = client->muted;
    if (address == playerMuteAddress) {
        const auto* flag = std::get_if<std::uint32_t>(&value);
        if (flag == nullptr) {
            return kAudioHardwareBadPropertySizeError;
        }
        muted = *flag != 0;
    } else {
        float scalar = 0;
        if (const auto status = volumeScalarFrom(value, scalar); status != noErr) {
            return status;
        }
        // Rounded to the nearest percent, not cut off: 0.406 becomes 41.
        percent = static_cast<int>(std::lround(scalar * 100.0F));
    }
    // Compared after rounding, so at 40 percent a write of 0.404 succeeds without a message to the
    // server or a notification.
    if (percent == client->volumePercent && muted == client->muted) {
        return noErr;
    }
    // Copied because `client` points into seen_, which followControl replaces when the control
    // reports a change.
    const auto clientID = client->id;
    control_.setVolume(clientID, percent, muted,
                       saidWhenFailed("the volume of " + client->name() + " was not set"));
    // Shown at once; the server's answer, or its silence, sets it right.
    auto* seen = seen_.client(clientID);
    seen->volumePercent = percent;
    seen->muted = muted;
    // Comes after seen_ was changed, so that a listener reading the property finds the new value.
    listeners_.notify(object, address);
    return noErr;
}

OSStatus OtherRoomsHardware::isPropertySettable(AudioObjectID object,
                                                const AudioObjectPropertyAddress& address,
                                                bool& outSettable) {
    const auto* client = player(object);
    if (client == nullptr) {
        return object >= firstPlayerID ? kAudioHardwareBadObjectError
                                       : inner_.isPropertySettable(object, address, outSettable);
    }
    AudioPropertyValue current;
    // A property the player does not have is reported as an error, not as one that cannot be set.
    if (const auto status = readPlayer(*client, object, address, current); status != noErr) {
        return status;
    }
    outSettable = isPlayerVolume(address);
    return noErr;
}

OSStatus OtherRoomsHardware::addPropertyListenerBlock(AudioObjectID object,
                                                      const AudioObjectPropertyAddress& address,
                                                      MainLoop& queue,
                                                      AudioObjectPropertyListenerBlock block) {
    if (object >= firstPlayerID) {
        return player(object) == nullptr ? kAudioHardwareBadObjectError
                                         : listeners_.add(object, address, queue, block);
    }
    // The inner hardware comes first: if it refuses, nothing is registered here either. It gets a
    // copy of the block, because the block is needed again below.
    const auto status = inner_.addPropertyListenerBlock(object, address, queue, block);
    if (status == noErr && object == kAudioObjectSystemObject) {
        // The players come and go on their own.
        listeners_.add(object, address, queue, std::move(block));
    }
    return status;
}

OSStatus OtherRoomsHardware::removePropertyListenerBlock(
    AudioObjectID object, const AudioObjectPropertyAddress& address, MainLoop& queue,
    const AudioObjectPropertyListenerBlock& block) {
    // The player is not looked up, unlike in adding, so the listener of a player that has
    // disconnected can still be removed.
    if (object >= firstPlayerID) {
        return listeners_.remove(object, address, queue, block);
    }
    const auto status = inner_.removePropertyListenerBlock(object, address, queue, block);
    if (status == noErr && object == kAudioObjectSystemObject) {
        listeners_.remove(object, address, queue, block);
    }
    return status;
}

OSStatus OtherRoomsHardware::createAggregateDevice(const AudioDictionary& description,
                                                   AudioObjectID& outDeviceID) {
    // Cleared so that the reason for an earlier failure is not reported for this call.
    failureReason_.clear();
    MultiOutputDescription wanted;
    // A description that cannot be read goes to the inner hardware as well, and its status is the
    // answer.
    if (readMultiOutputDescription(description, wanted) != noErr ||
        std::none_of(wanted.memberUIDs.begin(), wanted.memberUIDs.end(),
                     [](const std::string& uid) { return isSnapcastPlayer(uid); })) {
        return inner_.createAggregateDevice(description, outDeviceID);
    }
    return createMixWithPlayers(description, wanted, outDeviceID);
}

// Goes from what can fail to what changes the server: players checked, feed prepared, offset
// checked, aggregate created, and only then latencies and streams set. A return with an error
// therefore leaves the players as they were.
OSStatus OtherRoomsHardware::createMixWithPlayers(const AudioDictionary& description,
                                                  const MultiOutputDescription& wanted,
                                                  AudioObjectID& outDeviceID) {
    std::vector<std::string> clientIDs;
    // Starts at the upper limit so that the minimum can only go down. A player without an offset
    // counts as 0; with players at 30 and 80 ms the result is 30.
    std::uint32_t earliestPlayer = longestSyncOffsetMs;
    for (const auto& uid : wanted.memberUIDs) {
        if (!isSnapcastPlayer(uid)) {
            continue;
        }
        const auto* client = seen_.client(snapcastClientID(uid));
        if (client == nullptr || !client->connected) {
            return kAudioHardwareBadDeviceError;
        }
        clientIDs.push_back(client->id);
        const auto offset = wanted.syncOffsetsMs.find(uid);
        earliestPlayer =
            std::min(earliestPlayer, offset == wanted.syncOffsetsMs.end() ? 0U : offset->second);
    }
    std::string feedUID;
    if (const auto status = feed_.prepare(feedUID); status != noErr) {
        failureReason_ = feed_.lastFailureReason();
        return status;
    }
    // The players sound the feed's delay after its sink, and the earliest of them its offset
    // later: the sink waits for nothing, the others wait for it. A later player plays earlier
    // by the difference.
    const auto feedOffset = feed_.playerDelayMs() + earliestPlayer;
    // With a playerDelayMs of 1000 and the earliest player at 30 ms, feedOffset is 1030.
    if (feedOffset > longestSyncOffsetMs) {
        failureReason_ = filledIn(
            translated("Snapcast", "the speakers in other rooms would sound %1 ms late, more "
                                   "than the 5000 ms the other outputs can wait"),
            {std::to_string(feedOffset)});
        return kAudio_ParamError;
    }
    std::vector<AudioDictionary> members;
    bool feedListed = false;
    // The first player is replaced by the feed in its place and further players are dropped, since
    // one sink serves them all: A, player, B, player becomes A, feed, B. The list and the members'
    // UIDs are taken as present, so the description must be one that readMultiOutputDescription
    // accepted.
    for (const auto& member : std::get<std::vector<AudioDictionary>>(
             *description.find(kAudioAggregateDeviceSubDeviceListKey))) {
        const auto* uid = member.string(kAudioSubDeviceUIDKey);
        if (!isSnapcastPlayer(*uid)) {
            members.push_back(member);
        } else if (!std::exchange(feedListed, true)) {
            AudioDictionary feed{{{std::string(kAudioSubDeviceUIDKey), feedUID}}};
            if (feedOffset > 0) {
                feed.entries.emplace(kAudioSubDeviceSyncOffsetKey, std::int64_t{feedOffset});
            }
            members.push_back(std::move(feed));
        }
    }
    auto forServer = description;
    forServer.entries.insert_or_assign(std::string(kAudioAggregateDeviceSubDeviceListKey),
                                       std::move(members));
    // The inner hardware does not know the players, so a clock that names one is replaced by the
    // feed, which is among the members.
    if (isSnapcastPlayer(wanted.clockUID)) {
        forServer.entries.insert_or_assign(std::string(kAudioAggregateDeviceMasterSubDeviceKey),
                                           feedUID);
    }
    if (const auto status = inner_.createAggregateDevice(forServer, outDeviceID); status != noErr) {
        failureReason_ = inner_.lastFailureReason();
        return status;
    }

    // From here on the aggregate exists and the call succeeds. A latency or stream the server
    // refuses is only logged.
    PlayersOfMix mix{clientIDs, {}, {}};
    const auto stream = feed_.streamID();
    for (const auto& clientID : clientIDs) {
        const auto* client = seen_.client(clientID);
        // What a mix still playing changed is the other mix's to give back: the previous values
        // are those from before it.
        auto previousLatency = client->latencyMs;
        // If a first mix raised a latency from 20 to 70, the client now shows 70, but the 20 is
        // taken over from that mix. Whichever mix ends last can then give back the 20.
        for (const auto& [device, other] : mixes_) {
            if (const auto found = other.previousLatencies.find(clientID);
                found != other.previousLatencies.end()) {
                previousLatency = found->second;
            }
        }
        mix.previousLatencies[clientID] = previousLatency;
        const auto offset = wanted.syncOffsetsMs.find(snapcastPlayerUID(clientID));
        // The feed's own offset already holds the earliest player's, so only the difference is
        // added. With offsets of 30 and 80 ms and previous latencies of 20, the first player stays
        // at 20 and the second gets 70. The unsigned subtraction cannot wrap, as earliestPlayer is
        // the smallest offset.
        const auto latency =
            previousLatency +
            static_cast<int>((offset == wanted.syncOffsetsMs.end() ? 0U : offset->second) -
                             earliestPlayer);
        if (latency != client->latencyMs) {
            control_.setLatency(
                clientID, latency,
                saidWhenFailed("the latency of " + client->name() + " was not set"));
        }
        const auto* group = seen_.groupOf(clientID);
        // The stream is set for a group, not for a player, so a group already noted through
        // another of its players is skipped.
        if (group == nullptr || mix.previousStreams.contains(group->id)) {
            continue;
        }
        auto previousStream = group->streamID;
        for (const auto& [device, other] : mixes_) {
            if (const auto found = other.previousStreams.find(group->id);
                found != other.previousStreams.end()) {
                previousStream = found->second;
            }
        }
        // A group that was on the feed's stream before has nothing to be given back and is not
        // noted.
        if (previousStream != stream) {
            mix.previousStreams[group->id] = previousStream;
        }
        if (group->streamID != stream) {
            control_.setStream(group->id, stream,
                               saidWhenFailed("the players of " + client->name() +
                                              " were not switched to Echomesh's stream"));
        }
    }
    // Must come before record(), which gathers what to save from mixes_.
    mixes_[outDeviceID] = std::move(mix);
    record();
    return noErr;
}

OSStatus OtherRoomsHardware::destroyAggregateDevice(AudioObjectID device) {
    failureReason_.clear();
    const auto status = inner_.destroyAggregateDevice(device);
    // An aggregate the inner hardware no longer knows is as good as destroyed: its players are
    // still given back, though the caller gets the error status.
    if (status != noErr && status != kAudioHardwareBadObjectError) {
        failureReason_ = inner_.lastFailureReason();
        return status;
    }
    // The mix is taken out of mixes_ before giveBack, which looks there for other users of the
    // same players. Left in, it would find itself and give nothing back.
    if (const auto mix = mixes_.extract(device)) {
        giveBack(mix.mapped());
        record();
    }
    return status;
}

// Searches all of mixes_, so it means "another" only once the mix in question has been taken out.
bool OtherRoomsHardware::inAnotherMix(const std::string& clientID) const {
    return std::any_of(mixes_.begin(), mixes_.end(), [&](const auto& entry) {
        const auto& clients = entry.second.clientIDs;
        return std::find(clients.begin(), clients.end(), clientID) != clients.end();
    });
}

// Leaves out what a remaining mix still uses; that mix holds the previous values too and gives
// them back when it ends.
void OtherRoomsHardware::giveBack(const PlayersOfMix& mix) {
    PlayerChanges back{control_.endpointText(), {}, {}};
    for (const auto& [clientID, latency] : mix.previousLatencies) {
        const auto* client = seen_.client(clientID);
        // A client missing from the status has no latency to compare with, so its value is sent
        // anyway; a known client that already has the right latency is left alone.
        if (!inAnotherMix(clientID) && (client == nullptr || client->latencyMs != latency)) {
            back.latencies.emplace(clientID, latency);
        }
    }
    for (const auto& [groupID, stream] : mix.previousStreams) {
        const bool stillUsed = std::any_of(mixes_.begin(), mixes_.end(), [&](const auto& entry) {
            return entry.second.previousStreams.contains(groupID);
        });
        if (!stillUsed) {
            back.streams.emplace(groupID, stream);
        }
    }
    send(back);
}

// Serves both a mix that has just ended and the leftovers of an earlier run. Each value stays in
// givingBack_, and so in what record() saves, until its callback removes it.
void OtherRoomsHardware::send(const PlayerChanges& back) {
    // Each stays in the record until the server says it is done.
    std::weak_ptr<OtherRoomsHardware*> alive = lifetime_;
    // Builds the callback for one value, with `forget` erasing it from givingBack_. The weak
    // pointer lets an answer that comes after this object is gone be logged without touching it.
    const auto done = [alive](auto forget, std::string what) {
        return [alive, forget, what](const std::optional<std::string>& error) {
            const auto self = alive.lock();
            if (error) {
                logLine("Snapcast: " + what + ": " + *error);
            }
            // Refused by a server that answers, it would be refused again: only what did not
            // reach the server is tried again at the next start.
            if (self && (!error || (*self)->control_.ready())) {
                forget(**self);
                (*self)->record();
            }
        };
    };
    for (const auto& [clientID, latency] : back.latencies) {
        // Noted before the request is sent, so that the callback finds the entry to erase whenever
        // it runs.
        givingBack_.latencies[clientID] = latency;
        control_.setLatency(
            clientID, latency,
            done([clientID](
                     OtherRoomsHardware& self) { self.givingBack_.latencies.erase(clientID); },
                 "the latency of " + clientID + " was not given back"));
    }
    for (const auto& [groupID, stream] : back.streams) {
        givingBack_.streams[groupID] = stream;
        control_.setStream(
            groupID, stream,
            done([groupID](OtherRoomsHardware& self) { self.givingBack_.streams.erase(groupID); },
                 "the group " + groupID + " was not switched back to its stream"));
    }
}

// Tells how to reach one player for a probe: the sink to play into, the other clients of its mix
// to silence, and how much later it sounds. There is no route to a player that is disconnected or
// in no mix.
std::optional<OtherRoomsHardware::PlayerProbeRoute>
OtherRoomsHardware::probeRoute(const std::string& uid) const {
    const auto clientID = snapcastClientID(uid);
    const auto* client = seen_.client(clientID);
    if (client == nullptr || !client->connected) {
        return std::nullopt;
    }
    for (const auto& [device, mix] : mixes_) {
        // createMixWithPlayers notes a previous latency for each player, changed or not, so
        // finding one also means that the player belongs to this mix.
        const auto previous = mix.previousLatencies.find(clientID);
        if (previous == mix.previousLatencies.end()) {
            continue;
        }
        PlayerProbeRoute route{feed_.sinkUID(), {}, 0};
        for (const auto& other : mix.clientIDs) {
            if (other != clientID) {
                route.silencedClientIDs.push_back(other);
            }
        }
        // The latency the mix gave it plays it earlier: what it hears of itself is later.
        route.addedDelayMs = static_cast<double>(feed_.playerDelayMs()) -
                             static_cast<double>(client->latencyMs - previous->second);
        // With a playerDelayMs of 1000 and a latency the mix raised from 20 to 70, addedDelayMs is
        // 1000 - 50 = 950.
        return route;
    }
    return std::nullopt;
}

// Saves the whole of what is still owed to the server: values on their way back and those the
// present mixes will give back.
void OtherRoomsHardware::record() {
    auto changes = givingBack_;
    changes.server = control_.endpointText();
    for (const auto& [device, mix] : mixes_) {
        // insert keeps an entry that is already there, so a value on its way back takes precedence
        // over one a mix holds for the same client.
        changes.latencies.insert(mix.previousLatencies.begin(), mix.previousLatencies.end());
        changes.streams.insert(mix.previousStreams.begin(), mix.previousStreams.end());
    }
    if (changes.empty()) {
        record_.clear();
    } else {
        record_.save(changes);
    }
}

void OtherRoomsHardware::giveBackLeftovers() {
    const auto left = record_.load();
    if (!left || left->empty()) {
        return;
    }
    // The ids and values belong to the server they were noted on, so with another one in use the
    // record is dropped, not sent.
    if (left->server != control_.endpointText()) {
        logLine("Snapcast: what a mix changed on " + left->server +
                " cannot be given back: Echomesh now uses " + control_.endpointText());
        record_.clear();
        return;
    }
    // The record is not cleared here: the callbacks rewrite it as the server answers, so an
    // interrupted attempt can be repeated.
    send(*left);
}

// A reason found here comes first; when there is none, the inner hardware's is passed on.
std::string OtherRoomsHardware::lastFailureReason() const {
    return failureReason_.empty() ? inner_.lastFailureReason() : failureReason_;
}

} // namespace echomesh
