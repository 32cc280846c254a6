// Speakers in other rooms in time with the local outputs: a snapclient plays into an output of a
// private sound server whose sound reaches the room late, as a speaker behind a slow amplifier
// would, and its sound and the local member's are recorded side by side.

#include "Models/SnapcastPlayer.h"
#include "Platform/Loop/QtMainLoop.h"
#include "Platform/Snapcast/OtherRooms.h"
#include "Runtime/DefaultsStore.h"
#include "Services/AudioDeviceManager.h"
#include "SoundServer/SoundServerFixture.h"
#include "Support/ArrivalCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

namespace echomesh::testing {
namespace {

using namespace std::chrono_literals;

// The player must sound within this of the local member once its offset is set.
constexpr double inTimeMs = 10;
// How late the player's room hears it beyond what Snapcast knows of.
constexpr unsigned roomDelayMs = 100;

std::string listed(const std::vector<double>& lags) {
    std::string text;
    for (const auto lag : lags) {
        text += std::to_string(static_cast<int>(std::lround(lag))) + " ";
    }
    return text;
}

class OtherRoomsArrival : public ::testing::TestWithParam<PrivateSoundServer::Kind> {
  protected:
    void SetUp() override {
        server = std::make_unique<PrivateSoundServer>(GetParam());
        const auto folder = QString::fromStdString(server->folder());
        QDir().mkpath(folder + "/run");
        QFile::setPermissions(folder + "/run",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", (folder + "/run").toLocal8Bit());
        qputenv("XDG_STATE_HOME", (folder + "/state").toLocal8Bit());
        defaults.setBool(DefaultsKeys::otherRooms, true);
        defaults.setValue(DefaultsKeys::snapcastStreamPort, std::int64_t{streamPort});
        defaults.setValue(DefaultsKeys::snapcastControlPort, std::int64_t{streamPort + 1});
        rig = std::make_unique<ArrivalRig>(*server, roomDelayMs);
        sound = std::make_unique<PulseAudioHardware>(PulseAudioHardware::Options{
            server->address(), std::chrono::milliseconds(1000), std::chrono::milliseconds(100)});
        ASSERT_TRUE(sound->waitUntilConnected(10s));
        rooms = std::make_unique<OtherRooms>(*sound, loop, defaults);
        rooms->begin();
        manager = std::make_unique<AudioDeviceManager>(rooms->hardware(), loop);
        player =
            server->spawn({"snapclient", "-h", "127.0.0.1", "-p", std::to_string(streamPort),
                           "--hostID", "arrival", "--player", "pulse", "-s", ArrivalRig::farSink},
                          server->folder() + "/snapclient.log");
    }

    void TearDown() override {
        if (player > 0) {
            server->interrupt(player, 5s);
        }
        manager.reset();
        rooms.reset();
        sound.reset();
        rig.reset();
        server.reset();
    }

    // Turns Qt's loop (the control connection, the server's events) for a while.
    static void turn(std::chrono::milliseconds duration) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < duration.count()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    bool waitUntilListed(const std::string& uid) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (manager->deviceIDForUID(uid)) {
                return true;
            }
        }
        return false;
    }

    // The player's lag behind the local member at each click, in a mix of the two with the
    // player's offset given.
    std::vector<double> lagsInMix(std::uint32_t playerOffsetMs, int seconds) {
        const auto uid = snapcastPlayerUID("arrival");
        SyncOffsets offsets;
        if (playerOffsetMs > 0) {
            offsets.emplace(uid, playerOffsetMs);
        }
        const auto mix = manager->createMultiOutputDevice({ArrivalRig::nearSink, uid},
                                                          ArrivalRig::nearSink, offsets);
        // The player wakes with the first sound, and its latency reaches the server.
        turn(500ms);
        rig->farLagsMs(*manager->stringProperty(mix, kAudioDevicePropertyDeviceUID), 2);
        auto lags =
            rig->farLagsMs(*manager->stringProperty(mix, kAudioDevicePropertyDeviceUID), seconds);
        manager->destroyMultiOutputDevice(mix);
        turn(300ms);
        return lags;
    }

    static constexpr int streamPort = 27714;
    std::unique_ptr<PrivateSoundServer> server;
    std::unique_ptr<ArrivalRig> rig;
    QtMainLoop loop;
    MemoryDefaultsStore defaults;
    std::unique_ptr<PulseAudioHardware> sound;
    std::unique_ptr<OtherRooms> rooms;
    std::unique_ptr<AudioDeviceManager> manager;
    pid_t player = -1;
};

TEST_P(OtherRoomsArrival, APlayerSoundsWithTheLocalMemberOnceItsOffsetIsSet) {
    ASSERT_TRUE(waitUntilListed(snapcastPlayerUID("arrival")));

    // The local member waits for Snapcast's buffer: what is left is the room's own delay.
    const auto before = lagsInMix(0, 6);
    const auto gap = medianOfLast(before, 4);
    ASSERT_TRUE(gap) << "no click arrived on both members";
    EXPECT_NEAR(*gap, roomDelayMs, 30) << listed(before);

    // As for any member, PulseAudio's rate control brings the new mix into time over a few
    // seconds; the last clicks must be in time.
    const auto offset = static_cast<std::uint32_t>(std::lround(*gap));
    const auto after = lagsInMix(offset, 10);
    ASSERT_GE(after.size(), 5U) << listed(after);
    for (const auto lag : std::vector(after.end() - 4, after.end())) {
        EXPECT_LE(std::fabs(lag), inTimeMs) << listed(after);
    }
    std::printf("%s: player %.1f ms behind the local member without an offset; with %u ms, "
                "lags %s\n",
                PrivateSoundServer::nameOf(GetParam()), *gap, offset, listed(after).c_str());
}

INSTANTIATE_TEST_SUITE_P(Servers, OtherRoomsArrival, bothServers(), serverName);

} // namespace
} // namespace echomesh::testing

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
