/*
 * Checks that Snapcast players appear as audio outputs, take a volume, join multi-output mixes and
 * can be measured one at a time. Calls go from AudioDeviceManager to OtherRoomsHardware, which
 * hands them to the simulated sound server or turns them into Snapcast requests on a fake link;
 * the tests look at both ends. Server messages come back through SnapcastControl when the manual
 * loop runs, so a test runs the loop after an answer or notification before it checks the result.
 * Last, the shared conformance suite runs on the same hardware with a server that has no players.
 */
#include "Conformance/AudioHardwareConformance.h"
#include "Conformance/SimulatedDriver.h"
#include "Models/SnapcastPlayer.h"
#include "Services/AudioDeviceManager.h"
#include "Services/MultiOutputDescription.h"
#include "Services/Snapcast/FakeSnapcastLink.h"
#include "Services/Snapcast/OtherRoomsHardware.h"
#include "Services/Snapcast/OtherRoomsProbe.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using testing::capturedStatus;
using ::testing::ElementsAre;
using testing::FakeSnapcastLink;

// The feed as a simulated output that appears when first asked for.
class FakeFeed final : public PlayerFeed {
  public:
    explicit FakeFeed(SimulatedAudioHardware& hardware) : hardware_(hardware) {}

    // A failure returns before a device is added and leaves outSinkUID as it was. Otherwise the
    // lookup by UID makes the device appear once, so repeated calls give the same sink.
    OSStatus prepare(std::string& outSinkUID) override {
        if (failure != noErr) {
            return failure;
        }
        if (!hardware_.deviceWithUID(uid)) {
            hardware_.addDevice(SimulatedAudioHardware::outputDevice(uid, "Echomesh other rooms",
                                                                     TransportType::virtual_));
        }
        outSinkUID = uid;
        return noErr;
    }
    std::string sinkUID() const override { return uid; }
    std::uint32_t playerDelayMs() const override { return delayMs; }
    std::string streamID() const override { return stream; }
    std::string lastFailureReason() const override { return "snapserver is not installed"; }

    static constexpr const char* uid = "echomesh_other_rooms";
    // The offsets and probe times expected below are sums with this 305, and so is the 5105 ms in
    // the refusal text.
    std::uint32_t delayMs = 305;
    std::string stream = "Echomesh";
    OSStatus failure = noErr;

  private:
    SimulatedAudioHardware& hardware_;
};

// Members are built from top to bottom and take earlier ones as arguments, so their order is
// fixed: loop, link, control, then hardware and manager. Destruction runs the other way, so the
// manager goes while what it uses still exists.
struct OtherRoomsTest : ::testing::Test {
    ManualMainLoop loop;
    SimulatedAudioHardware simulated;
    FakeSnapcastLink link{loop};
    SnapcastControl control{link, loop};
    FakeFeed feed{simulated};
    MemoryPlayerChangeStore record;
    OtherRoomsHardware hardware{simulated, control, feed, record};
    AudioDeviceManager manager{hardware, loop};

    OtherRoomsTest() {
        simulated.addDevice(SimulatedAudioHardware::outputDevice("speakers", "Speakers"));
        // The status request has to be out before it can be answered, hence start, run, answer,
        // run. Each test then begins with one local output and two connected players.
        control.start({"127.0.0.1", 1705});
        loop.runPending();
        link.answer("Server.GetStatus", capturedStatus());
        loop.runUntilIdle();
    }

    std::vector<std::string> outputUIDs() {
        std::vector<std::string> uids;
        for (const auto& device : manager.allOutputDevices()) {
            uids.push_back(device.uid);
        }
        return uids;
    }

    AudioObjectID idOf(const std::string& uid) { return *manager.deviceIDForUID(uid); }

    // Sends the notification as one line with its line end, then runs the loop until idle so that
    // listeners called through it have run on return.
    void notify(const std::string& method, nlohmann::json params) {
        link.say(nlohmann::json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump() +
                 "\r\n");
        loop.runUntilIdle();
    }

    // The description the sound server's hardware was given last.
    MultiOutputDescription madeOnServer() {
        MultiOutputDescription made;
        // Goes from the newest call back to the first with a description, so later calls without
        // one do not hide it. If there is none, the result is an empty description.
        for (auto call = simulated.calls().rbegin(); call != simulated.calls().rend(); ++call) {
            if (call->description) {
                readMultiOutputDescription(*call->description, made);
                break;
            }
        }
        return made;
    }

    // Client ID and latency of each request in the order sent, whether or not the server has
    // answered it.
    std::vector<std::pair<std::string, int>> latenciesSent() {
        std::vector<std::pair<std::string, int>> sent;
        for (const auto& line : link.sent) {
            const auto json = nlohmann::json::parse(line);
            if (json["method"] == "Client.SetLatency") {
                sent.emplace_back(json["params"]["id"], json["params"]["latency"]);
            }
        }
        return sent;
    }

    std::vector<std::pair<std::string, std::string>> streamsSent() {
        std::vector<std::pair<std::string, std::string>> sent;
        for (const auto& line : link.sent) {
            const auto json = nlohmann::json::parse(line);
            if (json["method"] == "Group.SetStream") {
                sent.emplace_back(json["params"]["id"], json["params"]["stream_id"]);
            }
        }
        return sent;
    }
};

TEST_F(OtherRoomsTest, ConnectedPlayersAreOutputsAndTheFeedIsNone) {
    EXPECT_THAT(outputUIDs(), ElementsAre("speakers", "snapcast:client1", "snapcast:client2"));
    const auto player = idOf("snapcast:client1");
    EXPECT_GE(player, OtherRoomsHardware::firstPlayerID);
    EXPECT_EQ(manager.stringProperty(player, kAudioObjectPropertyName), "vm");
    EXPECT_EQ(manager.transportType(player), TransportType::unknown);

    std::string feedUID;
    // Preparing the feed adds a device to the simulated hardware, yet the outputs stay the same
    // three: the feed is a way to reach the players, not an output to choose.
    ASSERT_EQ(feed.prepare(feedUID), noErr);
    loop.runUntilIdle();
    EXPECT_THAT(outputUIDs(), ElementsAre("speakers", "snapcast:client1", "snapcast:client2"));

    // A player that goes is gone for its listeners and its readers; one that comes back is the
    // same object again.
    std::vector<std::string> heard;
    manager.addDeviceListListener([&] { heard.push_back("list"); });
    // Registered after the list listener, yet expected first: whoever watches the player hears of
    // it before the device list is reported as changed.
    hardware.addPropertyListenerBlock(
        player, globalAddress(kAudioObjectPropertyName), loop,
        std::make_shared<
            const std::function<void(std::uint32_t, const AudioObjectPropertyAddress*)>>(
            [&](std::uint32_t, const AudioObjectPropertyAddress*) { heard.push_back("name"); }));
    auto client = capturedStatus()["server"]["groups"][0]["clients"][0];
    client["connected"] = false;
    notify("Client.OnDisconnect", {{"id", "client1"}, {"client", client}});
    EXPECT_THAT(outputUIDs(), ElementsAre("speakers", "snapcast:client2"));
    AudioPropertyValue value;
    EXPECT_EQ(hardware.getPropertyData(player, globalAddress(kAudioObjectPropertyName), value),
              kAudioHardwareBadObjectError);
    EXPECT_THAT(heard, ElementsAre("name", "list"));

    client["connected"] = true;
    notify("Client.OnConnect", {{"id", "client1"}, {"client", client}});
    EXPECT_EQ(idOf("snapcast:client1"), player);

    // Gone with the control connection; none while the sound server is away.
    link.hangUp();
    loop.runPending();
    EXPECT_THAT(outputUIDs(), ElementsAre("speakers"));
}

TEST_F(OtherRoomsTest, APlayersVolumeIsItsSnapcastVolume) {
    const auto player = idOf("snapcast:client2");
    // 0.404 is rounded to 40 percent, and 0.4 is read back although the server has not answered
    // yet.
    manager.setDeviceVolume(player, 0.404F);
    EXPECT_EQ(link.lastRequest("Client.SetVolume")["params"]["volume"]["percent"], 40);
    AudioPropertyValue value;
    hardware.getPropertyData(player, outputAddress(kAudioDevicePropertyVolumeScalar), value);
    EXPECT_EQ(value, AudioPropertyValue{0.4F});
    const auto requests = link.sent.size();
    manager.setDeviceVolume(player, 0.4F);
    EXPECT_EQ(link.sent.size(), requests); // nothing to change

    int heard = 0;
    hardware.addPropertyListenerBlock(
        player, outputAddress(kAudioDevicePropertyVolumeScalar), loop,
        std::make_shared<
            const std::function<void(std::uint32_t, const AudioObjectPropertyAddress*)>>(
            [&](std::uint32_t, const AudioObjectPropertyAddress*) { ++heard; }));
    // The answer confirms the 40 percent already read, while the notification brings a new 75. The
    // listener is called once for the two.
    link.answer("Client.SetVolume", {{"volume", {{"muted", false}, {"percent", 40}}}});
    notify("Client.OnVolumeChanged",
           {{"id", "client2"}, {"volume", {{"muted", false}, {"percent", 75}}}});
    hardware.getPropertyData(player, outputAddress(kAudioDevicePropertyVolumeScalar), value);
    EXPECT_EQ(value, AudioPropertyValue{0.75F});
    EXPECT_EQ(heard, 1);

    // A player cannot be made the system's default output, and its name cannot be set; each
    // refusal has its own status.
    EXPECT_EQ(hardware.setPropertyData(kAudioObjectSystemObject,
                                       kAudioHardwareDefaultOutputDeviceAddress, player),
              kAudioHardwareBadDeviceError);
    EXPECT_EQ(
        hardware.setPropertyData(player, globalAddress(kAudioObjectPropertyName), std::string("x")),
        kAudioHardwareIllegalOperationError);
}

TEST_F(OtherRoomsTest, AMixPlaysThePlayersThroughTheFeedAndTheOthersWaitForThem) {
    // client1 is asked for as the clock, but the sound server plays the feed and not the players.
    // So the feed becomes the clock, and both players fold into one member.
    const auto mix = manager.createMultiOutputDevice(
        {"speakers", "snapcast:client1", "snapcast:client2"}, "snapcast:client1",
        {{"speakers", 20}, {"snapcast:client1", 50}, {"snapcast:client2", 80}});
    const auto made = madeOnServer();
    EXPECT_THAT(made.memberUIDs, ElementsAre("speakers", FakeFeed::uid));
    EXPECT_EQ(made.clockUID, FakeFeed::uid);
    // The players sound the feed's delay and the earlier player's offset late; the later one
    // plays earlier by the difference.
    EXPECT_EQ(made.syncOffsetsMs,
              (std::map<std::string, std::uint32_t>{{"speakers", 20}, {FakeFeed::uid, 305 + 50}}));
    // The smaller player offset is 50, so the feed waits 305 + 50 = 355 ms. client2 gets the
    // latency 80 - 50 = 30; client1 would get 50 - 50 = 0, which it already has, so no request is
    // sent for it.
    EXPECT_THAT(latenciesSent(), ElementsAre(std::pair<std::string, int>{"client2", 30}));
    EXPECT_TRUE(streamsSent().empty()); // already on the feed's stream
    link.answer("Client.SetLatency", {{"latency", 30}});
    loop.runUntilIdle();

    manager.destroyMultiOutputDevice(mix);
    EXPECT_THAT(latenciesSent(), ElementsAre(std::pair<std::string, int>{"client2", 30},
                                             std::pair<std::string, int>{"client2", 0}));
}

TEST_F(OtherRoomsTest, AMixMadeAgainKeepsWhatTheFirstChangedUntilTheLastGoes) {
    // The user's own server: the players' group plays another stream until the mix.
    feed.stream = "Echomesh";
    notify("Group.OnStreamChanged",
           {{"id", capturedStatus()["server"]["groups"][1]["id"]}, {"stream_id", "Music"}});
    const auto group = capturedStatus()["server"]["groups"][1]["id"].get<std::string>();

    const auto first = manager.createMultiOutputDevice({"speakers", "snapcast:client2"}, "speakers",
                                                       {{"snapcast:client2", 40}});
    link.answer("Group.SetStream", {{"stream_id", "Echomesh"}});
    loop.runUntilIdle();
    // The two mixes overlap, so destroying the first must leave the group on Echomesh. The second
    // finds the group already there and must not record Echomesh as the stream to give back; that
    // stays Music.
    const auto second = manager.createMultiOutputDevice({"speakers", "snapcast:client2"},
                                                        "speakers", {{"snapcast:client2", 60}});
    manager.destroyMultiOutputDevice(first);
    EXPECT_THAT(streamsSent(), ElementsAre(std::pair<std::string, std::string>{group, "Echomesh"}));
    EXPECT_TRUE(latenciesSent().empty()); // one player: its offset is the feed's
    EXPECT_EQ(madeOnServer().syncOffsetsMs.at(FakeFeed::uid), 305U + 60U);

    // Until then, a run that ends finds what to give back.
    EXPECT_EQ(record.load(),
              (PlayerChanges{"127.0.0.1:1705", {{"client2", 0}}, {{group, "Music"}}}));

    // With the last mix gone, Music is asked for. The latency entry leaves the record at once, as
    // client2 still has its 0, but the stream entry waits for the answer so that it is not lost if
    // the run ends in between.
    manager.destroyMultiOutputDevice(second);
    EXPECT_THAT(streamsSent(), ElementsAre(std::pair<std::string, std::string>{group, "Echomesh"},
                                           std::pair<std::string, std::string>{group, "Music"}));
    // Kept until the server says the stream is back.
    EXPECT_EQ(record.load(), (PlayerChanges{"127.0.0.1:1705", {}, {{group, "Music"}}}));
    link.answer("Group.SetStream", {{"stream_id", "Music"}});
    loop.runPending();
    EXPECT_EQ(record.load(), std::nullopt);
}

TEST_F(OtherRoomsTest, WhatARunThatEndedChangedIsGivenBackOnceTheServerAnswers) {
    link.hangUp();
    loop.runPending();
    // Saved while the connection is down, so that the record is there when the next status arrives
    // after firstRetry.
    record.save({"127.0.0.1:1705", {{"client1", 20}}, {{"g1", "Music"}}});
    loop.advance(SnapcastControl::firstRetry);
    loop.runPending();
    link.answer("Server.GetStatus", capturedStatus());
    loop.runPending();
    // From here the two requests part ways: the stream is refused and leaves the record, while the
    // latency is not answered and stays in it.
    EXPECT_THAT(latenciesSent(), ElementsAre(std::pair<std::string, int>{"client1", 20}));
    EXPECT_THAT(streamsSent(), ElementsAre(std::pair<std::string, std::string>{"g1", "Music"}));
    // What the server refused is not asked again; what did not reach it is, at the next start.
    link.say(nlohmann::json{{"id", link.lastRequest("Group.SetStream")["id"]},
                            {"jsonrpc", "2.0"},
                            {"error", {{"code", -32603}, {"message", "Internal error"}}}}
                 .dump() +
             "\n");
    loop.runPending();
    EXPECT_EQ(record.load(), (PlayerChanges{"127.0.0.1:1705", {{"client1", 20}}, {}}));
    // Stopping with the latency request still open does not count as an answer, so the entry is
    // kept and sent again after the next status.
    control.stop();
    EXPECT_EQ(record.load(), (PlayerChanges{"127.0.0.1:1705", {{"client1", 20}}, {}}));
    control.start({"127.0.0.1", 1705});
    loop.runPending();
    link.answer("Server.GetStatus", capturedStatus());
    loop.runPending();
    link.answer("Client.SetLatency", {{"latency", 20}});
    loop.runPending();
    EXPECT_EQ(record.load(), std::nullopt);

    // A record of another server cannot be given back here; it is said and dropped.
    const auto sent = latenciesSent().size();
    link.hangUp();
    loop.runPending();
    // The client ID is one this server knows, so the endpoint alone keeps a latency meant for
    // another server from being set here.
    record.save({"elsewhere:1705", {{"client1", 20}}, {}});
    loop.advance(SnapcastControl::firstRetry);
    loop.runPending();
    link.answer("Server.GetStatus", capturedStatus());
    loop.runPending();
    EXPECT_EQ(latenciesSent().size(), sent);
    EXPECT_EQ(record.load(), std::nullopt);
}

TEST_F(OtherRoomsTest, AMixThatCannotPlayItsPlayersIsNotMade) {
    // Gives the status with which the mix is refused, or noErr if it was made. The first member
    // serves as the clock.
    const auto refused = [&](std::vector<std::string> members, SyncOffsets offsets = {}) {
        try {
            manager.createMultiOutputDevice(members, members.front(), offsets);
        } catch (const AudioManagerError& error) {
            return error.status();
        }
        return noErr;
    };
    EXPECT_EQ(refused({"speakers", "snapcast:nobody"}), kAudioHardwareBadDeviceError);
    // The feed's 305 plus the offset 4800 is 5105, over the limit of 5000.
    EXPECT_EQ(refused({"speakers", "snapcast:client1"}, {{"snapcast:client1", 4800}}),
              kAudio_ParamError);
    EXPECT_EQ(hardware.lastFailureReason(),
              "the speakers in other rooms would sound 5105 ms late, more than the 5000 ms the "
              "other outputs can wait");
    // The feed's own status and reason are passed on. After the three refusals no latency or
    // stream request has gone out, so there is nothing to give back.
    feed.failure = kAudioHardwareNotRunningError;
    EXPECT_EQ(refused({"speakers", "snapcast:client1"}), kAudioHardwareNotRunningError);
    EXPECT_EQ(hardware.lastFailureReason(), "snapserver is not installed");
    EXPECT_TRUE(latenciesSent().empty());
    EXPECT_TRUE(streamsSent().empty());
}

// Plays nothing: keeps the requests, and answers each with a take that starts at 100 ms.
class FakeProbe final : public MeasurementProbe {
  public:
    // Calls done before returning, so a test can check a take without running the loop.
    void playAndRecord(ProbeRequest request, TakeDone done) override {
        requests.push_back(request);
        ProbeTake take;
        take.soundStartMs = 100;
        done(take);
    }
    void cancel() override {}

    std::vector<ProbeRequest> requests;
};

TEST_F(OtherRoomsTest, AMeasurementHearsOnePlayerAtATimeThroughTheFeed) {
    // Gives client2 the latency 80 - 50 = 30. It is answered before the probe is used, because the
    // control shows a change only once the server has confirmed it.
    manager.createMultiOutputDevice({"speakers", "snapcast:client1", "snapcast:client2"},
                                    "speakers",
                                    {{"snapcast:client1", 50}, {"snapcast:client2", 80}});
    link.answer("Client.SetLatency", {{"latency", 30}});
    loop.runUntilIdle();
    FakeProbe inner;
    OtherRoomsProbe probe(inner, hardware, control);
    std::vector<double> starts;
    const auto take = [&](const std::string& uid) {
        probe.playAndRecord(ProbeRequest{uid, "", nullptr, 48000}, [&](auto recorded) {
            starts.push_back(recorded ? recorded->soundStartMs : -1);
        });
    };

    take("speakers");
    take("snapcast:client2");
    ASSERT_EQ(inner.requests.size(), 2U);
    EXPECT_EQ(inner.requests[0].outputUID, "speakers");
    EXPECT_EQ(inner.requests[0].tail, std::chrono::milliseconds(700));
    // Played on the feed and heard through the server's buffer, less the 30 ms earlier the mix
    // has the later player play.
    EXPECT_EQ(inner.requests[1].outputUID, FakeFeed::uid);
    // Recording must last until the delayed sound is over: 700 + 305 - 30 = 975 ms. The reported
    // start moves by the same 275, from the inner probe's 100 to 375.
    EXPECT_EQ(inner.requests[1].tail, std::chrono::milliseconds(700 + 305 - 30));
    EXPECT_THAT(starts, ElementsAre(100.0, 100.0 + 305 - 30));
    // The other player was silent for the take, and is heard again after it.
    std::vector<bool> mutes;
    // One mute and one unmute in all, both for client1, so the player being measured is left alone
    // and the other ends up audible.
    for (const auto& line : link.sent) {
        const auto json = nlohmann::json::parse(line);
        if (json["method"] == "Client.SetVolume") {
            EXPECT_EQ(json["params"]["id"], "client1");
            mutes.push_back(json["params"]["volume"]["muted"]);
        }
    }
    EXPECT_THAT(mutes, ElementsAre(true, false));

    // A player in no mix is no output to measure.
    take("snapcast:nobody");
    EXPECT_EQ(inner.requests.back().outputUID, "snapcast:nobody");
}

// Without players, the hardware is the sound server's as it is.
class OtherRoomsDriver final : public testing::SimulatedDriver {
  public:
    // The status answer has to be in place before the start, since nothing here answers the
    // request by hand.
    OtherRoomsDriver() {
        link_.statusAnswer = nlohmann::json::parse(R"({"server":{"groups":[],"streams":[]}})");
        control_.start({"127.0.0.1", 1705});
        settle();
    }
    AudioHardware& hardware() override { return otherRooms_; }

  private:
    // loop() and simulated() come from the base class, which is built before these members. Among
    // the members the order matters as in the fixture above.
    FakeSnapcastLink link_{loop()};
    SnapcastControl control_{link_, loop()};
    FakeFeed feed_{simulated()};
    MemoryPlayerChangeStore record_;
    OtherRoomsHardware otherRooms_{simulated(), control_, feed_, record_};
};

using testing::AudioHardwareConformance;
INSTANTIATE_TEST_SUITE_P(OtherRooms, AudioHardwareConformance,
                         ::testing::Values(testing::HardwareDriverFactory{
                             "OtherRooms", [] { return std::make_unique<OtherRoomsDriver>(); }}),
                         testing::driverName);

} // namespace
} // namespace echomesh
