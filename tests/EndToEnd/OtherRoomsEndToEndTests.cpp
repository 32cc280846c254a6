// Speakers in other rooms, end to end: the real program runs its own snapserver, two snapclients
// play into outputs of the private sound server as the speakers of two other rooms would, and
// the mix plays on them and on a local output.

#include "EndToEnd/DesktopEndToEnd.h"
#include "Models/SnapcastPlayer.h"

#include <signal.h>

namespace echomesh::testing {
namespace {

using namespace std::chrono_literals;

class OtherRoomsEndToEnd : public DesktopEndToEnd {
  protected:
    void SetUp() override {
        DesktopEndToEnd::SetUp();
        // The FIFO's folder, of the user's own.
        runtime = QString::fromStdString(server->folder()) + "/run";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        // Ports of their own, apart from a Snapcast server the machine may run.
        storeSettings(QStringLiteral(R"({"welcomeShown": true, "otherRooms": true,
                                         "snapcastStreamPort": %1, "snapcastControlPort": %2})")
                          .arg(streamPort)
                          .arg(streamPort + 1)
                          .toUtf8());
    }

    void TearDown() override {
        for (const auto player : players) {
            server->interrupt(player, 5s);
        }
        DesktopEndToEnd::TearDown();
    }

    // A snapclient with this id, playing into `sink`.
    pid_t startPlayer(const std::string& id, const std::string& sink) {
        const auto player =
            server->spawn({"snapclient", "-h", "127.0.0.1", "-p", std::to_string(streamPort),
                           "--hostID", id, "--player", "pulse", "-s", sink},
                          server->folder() + "/snapclient-" + id + ".log");
        players.push_back(player);
        return player;
    }

    bool listed(EchomeshApp& app, const std::string& uid) const {
        const auto& devices = app.appState().devices();
        return std::any_of(devices.begin(), devices.end(),
                           [&](const AudioDevice& device) { return device.uid == uid; });
    }

    bool moduleLoaded(const std::string& name) const {
        return server->pactl({"list", "short", "modules"}).find(name) != std::string::npos;
    }

    static bool snapserverRuns() {
        QProcess search;
        search.setStandardOutputFile(QProcess::nullDevice());
        search.start(QStringLiteral("pgrep"), {"-x", "snapserver"});
        return search.waitForFinished() && search.exitCode() == 0;
    }

    static constexpr int streamPort = 27704;
    QString runtime;
    std::vector<pid_t> players;
};

TEST_F(OtherRoomsEndToEnd, PlayersJoinTheMixPlayLoseAMemberAndLeaveNothingBehind) {
    const auto kitchen = snapcastPlayerUID("kitchen");
    const auto living = snapcastPlayerUID("living");
    {
        EchomeshOptions options;
        options.server = server->address();
        EchomeshApp app(options);
        app.applicationDidFinishLaunching(true);
        // The two rooms' speakers are the DAC and the HDMI output, heard through snapclient.
        startPlayer("kitchen", usbDAC);
        const auto livingRoom = startPlayer("living", hdmi);
        ASSERT_TRUE(waitFor([&] { return listed(app, kitchen) && listed(app, living); }, 20000));
        EXPECT_TRUE(snapserverRuns());

        auto& state = app.appState();
        state.toggle(headphones);
        state.toggle(kitchen);
        state.toggle(living);
        state.fuse();
        ASSERT_TRUE(waitFor([&] { return sharing(); }));
        EXPECT_TRUE(moduleLoaded("module-pipe-sink"));
        // The local output waits for the rooms through a stage of its own.
        EXPECT_TRUE(delayStageLoaded());

        // A player opens its output once the stream plays: the first sound wakes them.
        loudnessOfTone(*server, {});
        const auto loud = loudnessOfTone(*server, {headphones, usbDAC, hdmi, builtIn});
        EXPECT_GT(loud.at(headphones), 0.1);
        EXPECT_GT(loud.at(usbDAC), 0.1);
        EXPECT_GT(loud.at(hdmi), 0.1);
        EXPECT_LT(loud.at(builtIn), 0.01);

        // A player's volume is its Snapcast volume: the kitchen plays softer, the living room
        // as loud as before.
        state.setVolume(kitchen, 0.3F);
        QTest::qWait(300);
        const auto softer = loudnessOfTone(*server, {usbDAC, hdmi});
        EXPECT_LT(softer.at(usbDAC), loud.at(usbDAC) * 0.5);
        EXPECT_NEAR(softer.at(hdmi), loud.at(hdmi), loud.at(hdmi) * 0.2);

        // A player that goes is a member lost.
        server->interrupt(livingRoom, 5s);
        ASSERT_TRUE(waitFor([&] { return state.disconnectEvent().has_value(); }, 20000));
        EXPECT_FALSE(listed(app, living));
        app.applicationWillTerminate();
        EXPECT_EQ(defaultSink(), builtIn);
    }
    EXPECT_FALSE(combinedSinkLoaded());
    EXPECT_FALSE(moduleLoaded("module-pipe-sink"));
    EXPECT_FALSE(delayStageLoaded());
    EXPECT_TRUE(waitFor([] { return !snapserverRuns(); }));
    EXPECT_FALSE(QFile::exists(runtime + "/echomesh/other-rooms.fifo"));
}

} // namespace
} // namespace echomesh::testing
