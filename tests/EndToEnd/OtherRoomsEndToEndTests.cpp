// Speakers in other rooms, end to end: the real program runs its own snapserver, two snapclients
// play into outputs of the private sound server as the speakers of two other rooms would, and
// the mix plays on them and on a local output.

#include "EndToEnd/DesktopEndToEnd.h"
#include "Models/SnapcastPlayer.h"

#include <QTcpSocket>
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

    // The same, started again whenever it ends, as the snapclient service is: snapclient 0.26
    // with its PulseAudio player can end when its group switches streams.
    void startRestartingPlayer(const std::string& id, const std::string& sink, int port) {
        players.push_back(
            server->spawn({"sh", "-c",
                           "trap 'kill 0' INT TERM; while :; do snapclient -h 127.0.0.1 -p " +
                               std::to_string(port) + " --hostID " + id + " --player pulse -s " +
                               sink + " & wait $!; sleep 0.2; done"},
                          server->folder() + "/snapclient-" + id + ".log"));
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

    // One request to a Snapcast server's control port, and its result.
    static QJsonObject snapcastCall(int port, const QString& method, const QJsonObject& params) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
        if (!socket.waitForConnected(3000)) {
            return {};
        }
        const QJsonObject request{
            {"id", 1}, {"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
        socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + "\r\n");
        QByteArray answer;
        while (!answer.contains('\n') && socket.waitForReadyRead(3000)) {
            answer += socket.readAll();
            // Notifications come on the same connection: only the answer has our id.
            while (answer.contains('\n')) {
                const auto line = answer.left(answer.indexOf('\n'));
                const auto json = QJsonDocument::fromJson(line).object();
                if (json.value("id").toInt() == 1) {
                    return json.value("result").toObject();
                }
                answer.remove(0, answer.indexOf('\n') + 1);
            }
        }
        return {};
    }

    // The group a player is in, and the stream it plays, on the server at `port`.
    static std::pair<QString, QString> groupOf(int port, const QString& clientID) {
        const auto status = snapcastCall(port, "Server.GetStatus", {});
        for (const auto& group : status["server"].toObject()["groups"].toArray()) {
            for (const auto& client : group.toObject()["clients"].toArray()) {
                if (client.toObject()["id"].toString() == clientID) {
                    return {group.toObject()["id"].toString(),
                            group.toObject()["stream_id"].toString()};
                }
            }
        }
        return {};
    }

    static constexpr int streamPort = 27704;
    QString runtime;
    // The players, and a server of the user's: ended with the test.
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
        // The server still knows it: the panel names it as not connected.
        ASSERT_TRUE(waitFor([&] { return app.panel().view().rootObject() != nullptr; }));
        const auto* away = findItem(app.panel().view().rootObject(), "otherRoomsAway");
        ASSERT_NE(away, nullptr);
        EXPECT_TRUE(waitFor([&] {
            return away->property("text").toString() == "Not connected: vm";
        })) << qPrintable(away->property("text").toString());
        app.applicationWillTerminate();
        EXPECT_EQ(defaultSink(), builtIn);
    }
    EXPECT_FALSE(combinedSinkLoaded());
    EXPECT_FALSE(moduleLoaded("module-pipe-sink"));
    EXPECT_FALSE(delayStageLoaded());
    EXPECT_TRUE(waitFor([] { return !snapserverRuns(); }));
    EXPECT_FALSE(QFile::exists(runtime + "/echomesh/other-rooms.fifo"));
}

TEST_F(OtherRoomsEndToEnd, TheUsersServerPlaysTheMixAndGetsItsStreamsBackAfterACrash) {
    // The user's own Snapcast server, with Echomesh's stream beside the one its players play,
    // both in the server's codec (snapclient 0.26 may drop out when a switch changes codec).
    const auto folder = server->folder();
    const auto userPort = streamPort + 10;
    players.push_back(
        server->spawn({"snapserver", "--config=/dev/null", "--server.datadir=" + folder + "/users",
                       "--stream.source=pipe://" + runtime.toStdString() +
                           "/echomesh/other-rooms.fifo?name=Echomesh&mode=read",
                       "--stream.source=pipe://" + folder + "/music.fifo?name=Music&mode=create",
                       "--stream.buffer=300", "--stream.port=" + std::to_string(userPort),
                       "--tcp.port=" + std::to_string(userPort + 1),
                       "--tcp.bind_to_address=127.0.0.1", "--http.enabled=false"},
                      folder + "/users-snapserver.log"));
    startRestartingPlayer("kitchen", usbDAC, userPort);
    ASSERT_TRUE(waitFor([&] { return !groupOf(userPort + 1, "kitchen").first.isEmpty(); }, 20000));
    const auto group = groupOf(userPort + 1, "kitchen").first;
    snapcastCall(userPort + 1, "Group.SetStream", {{"id", group}, {"stream_id", "Music"}});
    ASSERT_EQ(groupOf(userPort + 1, "kitchen").second, "Music");

    storeSettings(QStringLiteral(R"({"welcomeShown": true, "otherRooms": true,
                                     "snapcastServer": "127.0.0.1:%1", "snapcastBufferMs": 300,
                                     "selectedUIDs": ["%2", "snapcast:kitchen"]})")
                      .arg(userPort + 1)
                      .arg(QString::fromStdString(headphones))
                      .toUtf8());
    const auto environment = programEnvironment();
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(ECHOMESH_PROGRAM), {});
    ASSERT_TRUE(waitFor(
        [&] { return run(environment, {"--status"}).output.contains("(snapcast:kitchen)"); },
        20000));
    const auto shared = run(environment, {"--share", "on"});
    ASSERT_EQ(shared.status, 0) << qPrintable(shared.errors);
    EXPECT_TRUE(waitFor([&] { return groupOf(userPort + 1, "kitchen").second == "Echomesh"; }));
    // No server of Echomesh's own runs beside the user's.
    EXPECT_FALSE(QProcess::execute(QStringLiteral("pgrep"), {"-f", "snapserver --config=/dev/null "
                                                                   "--server.datadir=.*/state/"}) ==
                 0);
    // The player opens its output again for the new stream.
    EXPECT_TRUE(waitFor([&] { return loudnessOfTone(*server, {usbDAC}).at(usbDAC) > 0.1; }, 15000));

    // A crash leaves the group on Echomesh's stream; the next start gives its stream back.
    program.kill();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(groupOf(userPort + 1, "kitchen").second, "Echomesh");
    QProcess next;
    next.setProcessEnvironment(environment);
    next.setProcessChannelMode(QProcess::ForwardedChannels);
    next.start(QStringLiteral(ECHOMESH_PROGRAM), {});
    EXPECT_TRUE(waitFor([&] { return groupOf(userPort + 1, "kitchen").second == "Music"; }, 20000));
    EXPECT_TRUE(waitFor([&] { return !combinedSinkLoaded() && defaultSink() == builtIn; }));

    // Quitting while sharing gives the stream back before the program ends.
    ASSERT_TRUE(waitFor(
        [&] { return run(environment, {"--status"}).output.contains("(snapcast:kitchen)"); },
        20000));
    ASSERT_EQ(run(environment, {"--share", "on"}).status, 0);
    EXPECT_TRUE(waitFor([&] { return groupOf(userPort + 1, "kitchen").second == "Echomesh"; }));
    next.terminate();
    EXPECT_TRUE(next.waitForFinished(10000));
    EXPECT_EQ(groupOf(userPort + 1, "kitchen").second, "Music");
    EXPECT_FALSE(
        QFile::exists(QString::fromStdString(folder) + "/state/echomesh/other-rooms-record"));
    EXPECT_FALSE(moduleLoaded("module-pipe-sink"));
    EXPECT_FALSE(combinedSinkLoaded());
}

} // namespace
} // namespace echomesh::testing
