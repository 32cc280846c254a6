/*
 * Drives SnapcastControl over a fake link and a manual clock, so connecting, timeouts and retries
 * happen when a test moves the loop. The control opens the link, asks for the status and is ready
 * once that is answered; from then on answers and notifications update the same status. When the
 * connection fails, problem() says why, and the control tries again after a growing wait until it
 * is stopped.
 */
#include "Runtime/ManualMainLoop.h"
#include "Services/Snapcast/FakeSnapcastLink.h"
#include "Services/Snapcast/SnapcastControl.h"

#include <gmock/gmock.h>

namespace echomesh {
namespace {

using namespace std::chrono_literals;
using testing::capturedStatus;
using testing::FakeSnapcastLink;

struct SnapcastControlTest : ::testing::Test {
    ManualMainLoop loop;
    FakeSnapcastLink link{loop};
    SnapcastControl control{link, loop};
    int changes = 0;

    SnapcastControlTest() {
        control.addObserver([this] { ++changes; });
    }

    // Returns void because ASSERT_TRUE needs that. The first run opens the link and sends the
    // request that is then answered.
    void connectWithStatus() {
        control.start({"127.0.0.1", 17705});
        loop.runPending();
        link.answer("Server.GetStatus", capturedStatus());
        loop.runPending();
        ASSERT_TRUE(control.ready());
    }
};

TEST_F(SnapcastControlTest, ReadsTheStatusAndFollowsWhatTheServerSays) {
    control.start({"127.0.0.1", 17705});
    loop.runPending();
    EXPECT_EQ(link.endpoint, "127.0.0.1:17705");
    ASSERT_FALSE(link.lastRequest("Server.GetStatus").is_null());
    EXPECT_FALSE(control.ready());

    // Split anywhere, several lines in one read: lines are lines.
    const auto answer = nlohmann::json{
        {"id", link.lastRequest("Server.GetStatus")["id"]},
        {"jsonrpc", "2.0"},
        {"result",
         capturedStatus()}}.dump();
    // The first piece ends inside the JSON, and the notification gets its line end only with the
    // next piece, so an unfinished line has to be kept between reads. The unreadable line is
    // skipped without ending the connection.
    link.say(answer.substr(0, 10));
    link.say(
        answer.substr(10) + "\r\n" +
        R"({"jsonrpc":"2.0","method":"Client.OnVolumeChanged","params":{"id":"client2","volume":{"muted":false,"percent":30}}})");
    link.say("\r\nnot json at all\r\n");
    loop.runPending();
    ASSERT_TRUE(control.ready());
    EXPECT_EQ(control.status().clients.size(), 2U);
    EXPECT_EQ(control.status().client("client2")->volumePercent, 30);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(control.problem().has_value());
}

TEST_F(SnapcastControlTest, OwnChangesShowOnceTheServerSaysYesAndFailuresAreSaid) {
    connectWithStatus();
    std::vector<std::optional<std::string>> outcomes;
    control.setVolume("client1", 150, false, [&](auto error) { outcomes.push_back(error); });
    // 150 is brought down to 100 before it is sent.
    EXPECT_EQ(link.lastRequest("Client.SetVolume")["params"]["volume"]["percent"], 100);
    control.setVolume("client1", 40, false, [&](auto error) { outcomes.push_back(error); });
    EXPECT_EQ(control.status().client("client1")->volumePercent, 100);
    // This answers the later request, so the first outcome to arrive is that of the 40 percent.
    link.answer("Client.SetVolume", {{"volume", {{"muted", false}, {"percent", 40}}}});
    loop.runPending();
    EXPECT_EQ(control.status().client("client1")->volumePercent, 40);

    control.setStream("nosuchgroup", "Echomesh", [&](auto error) { outcomes.push_back(error); });
    link.say(nlohmann::json{
                 {"id", link.lastRequest("Group.SetStream")["id"]},
                 {"jsonrpc", "2.0"},
                 {"error",
                  {{"code", -32603}, {"message", "Internal error"}, {"data", "Group not found"}}}}
                 .dump() +
             "\n");
    loop.runPending();
    ASSERT_EQ(outcomes.size(), 2U); // the first volume's answer is still to come
    EXPECT_EQ(outcomes[0], std::nullopt);
    EXPECT_EQ(outcomes[1], "Internal error: Group not found");
}

TEST_F(SnapcastControlTest, AServerThatStopsAnsweringIsConnectedAgainLaterEachTime) {
    connectWithStatus();
    std::optional<std::string> outcome;
    control.setLatency("client1", 120, [&](auto error) { outcome = error; });
    // One millisecond before the limit the connection still counts; at the limit it is dropped,
    // and the waiting request gets the same text as problem().
    loop.advance(SnapcastControl::answerWait - 1ms);
    EXPECT_TRUE(control.ready());
    loop.advance(1ms);
    EXPECT_FALSE(control.ready());
    EXPECT_EQ(control.problem(),
              "the Snapcast server at 127.0.0.1:17705 did not answer within 3 seconds");
    EXPECT_EQ(outcome, control.problem());
    // What it knew stays, but nothing plays there until it answers.
    ASSERT_EQ(control.status().clients.size(), 2U);
    EXPECT_FALSE(control.status().clients[0].connected);

    // Each try that is not answered waits twice as long before the next, up to 30 s.
    std::vector<long long> gaps;
    // The time at which an attempt failed, so a gap is the pause until the next open, found in 10
    // ms steps. After each open answerWait passes without an answer, which fails that attempt too.
    // Doubling from 500 would give 32000 at the seventh gap, where the limit of 30000 takes over.
    auto last = loop.now();
    for (int attempt = 0; attempt < 8; ++attempt) {
        const auto opens = link.opens;
        while (link.opens == opens) {
            loop.advance(10ms);
        }
        gaps.push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(loop.now() - last).count() / 10 *
            10);
        loop.advance(SnapcastControl::answerWait);
        last = loop.now();
    }
    EXPECT_THAT(gaps, ::testing::ElementsAre(500, 1000, 2000, 4000, 8000, 16000, 30000, 30000));

    // Back: the status is read again, and the wait starts small again.
    const auto opens = link.opens;
    while (link.opens == opens) {
        loop.advance(10ms);
    }
    loop.runPending();
    link.answer("Server.GetStatus", capturedStatus());
    loop.runPending();
    EXPECT_TRUE(control.ready());
    EXPECT_TRUE(control.status().clients[0].connected);
    link.hangUp();
    loop.runPending();
    EXPECT_EQ(control.problem(), "Connection reset by peer");
    loop.advance(SnapcastControl::firstRetry);
    // One open from the loop above and one after firstRetry; without the reset the second would be
    // 30 s away.
    EXPECT_EQ(link.opens, opens + 2);
}

TEST_F(SnapcastControlTest, AMessageTooLongEndsTheConnection) {
    connectWithStatus();
    const std::string chunk(1024 * 1024, 'x');
    // Four chunks without a line end make exactly 4 MiB, which is still allowed; the one byte
    // after them is too much.
    for (int part = 0; part < 4; ++part) {
        link.say(chunk);
    }
    loop.runPending();
    EXPECT_TRUE(control.ready());
    link.say("x");
    loop.runPending();
    EXPECT_FALSE(control.ready());
    EXPECT_EQ(control.problem(),
              "the Snapcast server at 127.0.0.1:17705 sent a message longer than 4 MiB");
}

TEST_F(SnapcastControlTest, RefusedUntilStoppedAndNothingIsSentWhileNotReady) {
    link.acceptConnections = false;
    control.start({"127.0.0.1", 1});
    loop.runPending();
    EXPECT_EQ(control.problem(), "Connection refused");
    std::optional<std::string> outcome;
    // The outcome is there without running the loop: while not ready, the callback is called
    // before setVolume returns.
    control.setVolume("client1", 10, false, [&](auto error) { outcome = error; });
    EXPECT_EQ(outcome, "Connection refused");
    EXPECT_TRUE(link.sent.empty());
    loop.advance(2s);
    // Opened at 0, 0.5 and 1.5 s. The next try would be at 3.5 s, and the minute after stop()
    // shows that it is cancelled.
    EXPECT_EQ(link.opens, 3);

    control.stop();
    EXPECT_FALSE(control.problem().has_value());
    loop.advance(1min);
    EXPECT_EQ(link.opens, 3);
    EXPECT_FALSE(link.isOpen);
}

TEST_F(SnapcastControlTest, AStatusAnswerWithoutAStatusIsAProblem) {
    control.start({"127.0.0.1", 17705});
    loop.runPending();
    link.answer("Server.GetStatus", {{"nothing", "here"}});
    loop.runPending();
    EXPECT_FALSE(control.ready());
    EXPECT_THAT(*control.problem(), ::testing::HasSubstr("did not give its status"));
}

} // namespace
} // namespace echomesh
