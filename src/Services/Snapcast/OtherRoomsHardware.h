#pragma once

#include "Services/AudioHardware.h"
#include "Services/MultiOutputDescription.h"
#include "Services/PropertyListenerRegistry.h"
#include "Services/Snapcast/PlayerChangeStore.h"
#include "Services/Snapcast/PlayerFeed.h"
#include "Services/Snapcast/SnapcastControl.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace echomesh {

// The sound server's devices, and the connected players of a Snapcast server as outputs of
// their own: listed, named, with a volume, and members of a mix like any output. A mix with
// players plays them through the feed's sink, which the Snapcast server sends on; the other
// members wait for the players, and each player's own offset becomes its Snapcast latency.
// What a mix changed on the Snapcast server (latencies, the stream a group plays) is given back
// when it is destroyed. Main thread only.
class OtherRoomsHardware final : public AudioHardware {
  public:
    // Players' IDs count from here, far above any ID the sound server's hardware hands out.
    static constexpr AudioObjectID firstPlayerID = 0x4000'0000;
    // A player's transport, outside the table of known ones.
    static constexpr FourCharCode playerTransportCode = fourCharCode("snap");
    static constexpr double playerSampleRate = 48000;

    // How a measurement's sound for one player of a mix is played and heard: on the feed's
    // sink, while the mix's other players are silent, and heard later than the player itself
    // sounds by what the Snapcast server adds.
    struct PlayerProbeRoute {
        std::string feedUID;
        std::vector<std::string> silencedClientIDs;
        double addedDelayMs = 0;
    };

    // What the mixes change on the Snapcast server is kept in `record` until given back; a
    // record left by a run that ended is given back once the server answers.
    OtherRoomsHardware(AudioHardware& inner, SnapcastControl& control, PlayerFeed& feed,
                       PlayerChangeStore& record);
    ~OtherRoomsHardware() override;

    OSStatus getPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                 std::uint32_t& outSize) override;
    OSStatus getPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                             AudioPropertyValue& outValue) override;
    OSStatus setPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                             const AudioPropertyValue& value) override;
    OSStatus isPropertySettable(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                bool& outSettable) override;
    OSStatus addPropertyListenerBlock(AudioObjectID object,
                                      const AudioObjectPropertyAddress& address, MainLoop& queue,
                                      AudioObjectPropertyListenerBlock block) override;
    OSStatus removePropertyListenerBlock(AudioObjectID object,
                                         const AudioObjectPropertyAddress& address, MainLoop& queue,
                                         const AudioObjectPropertyListenerBlock& block) override;
    OSStatus createAggregateDevice(const AudioDictionary& description,
                                   AudioObjectID& outDeviceID) override;
    OSStatus destroyAggregateDevice(AudioObjectID device) override;
    std::string lastFailureReason() const override;

    // For a connected player of a mix; none for any other output.
    std::optional<PlayerProbeRoute> probeRoute(const std::string& uid) const;

  private:
    // What a mix changed on the Snapcast server, to give back.
    struct PlayersOfMix {
        std::vector<std::string> clientIDs;
        std::map<std::string, int> previousLatencies;
        std::map<std::string, std::string> previousStreams; // by group
    };

    // The connected player with this ID; none for any other object.
    const SnapcastClient* player(AudioObjectID object) const;
    AudioObjectID idOf(const std::string& clientID);
    OSStatus readPlayer(const SnapcastClient& client, AudioObjectID object,
                        const AudioObjectPropertyAddress& address,
                        AudioPropertyValue& outValue) const;
    // Tells the listeners what changed since the status was last seen.
    void followControl();
    // The description for the sound server's hardware: the players' place taken by the feed.
    OSStatus createMixWithPlayers(const AudioDictionary& description,
                                  const MultiOutputDescription& wanted, AudioObjectID& outDeviceID);
    void giveBack(const PlayersOfMix& mix);
    // Asks the server to give back `back`.
    void send(const PlayerChanges& back);
    // Keeps what the mixes changed and what is being given back, or drops the record once
    // nothing is.
    void record();
    // Gives back what a run that ended left changed on this server.
    void giveBackLeftovers();
    bool inAnotherMix(const std::string& clientID) const;

    AudioHardware& inner_;
    SnapcastControl& control_;
    PlayerFeed& feed_;
    PlayerChangeStore& record_;
    // Sent back to the server, not answered yet.
    PlayerChanges givingBack_;
    bool ready_ = false;
    std::map<std::string, AudioObjectID> ids_;
    AudioObjectID nextID_ = firstPlayerID;
    // The players as the listeners last heard of them.
    SnapcastServerStatus seen_;
    PropertyListenerRegistry listeners_;
    std::map<AudioObjectID, PlayersOfMix> mixes_;
    std::string failureReason_;
    ObserverList<>::Token controlObserver_;
    // The answers to what is given back hold the hardware through this, weakly.
    std::shared_ptr<OtherRoomsHardware*> lifetime_ = std::make_shared<OtherRoomsHardware*>(this);
};

} // namespace echomesh
