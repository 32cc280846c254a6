/*
 * Takes the server away from a PulseAudioHardware and its AudioDeviceManager by a late start, a
 * stop and a suspend, and checks what callers see meanwhile and after recovery. Changes arrive
 * asynchronously, so the tests wait with runUntil before they look at lists or counters.
 */
#include "SoundServer/SoundServerFixture.h"

#include <signal.h>

#include <gmock/gmock.h>

namespace echomesh::testing {
namespace {

using namespace std::chrono_literals;

class Connection : public SoundServerTest {};

TEST_P(Connection, StartsWithoutAServerAndPicksItUpWhenItComes) {
    // The manager was built on a reference to the hardware, so it goes first; the new pair below
    // is made in the opposite order.
    manager.reset();
    hardware.reset();
    server->stop();

    hardware = std::make_unique<PulseAudioHardware>(
        PulseAudioHardware::Options{server->address(), 1000ms, 100ms});
    manager = std::make_unique<AudioDeviceManager>(*hardware, loop);
    EXPECT_FALSE(hardware->isConnected());
    EXPECT_TRUE(manager->allOutputDevices().empty());
    EXPECT_EQ(manager->defaultOutputDeviceID(), std::nullopt);
    EXPECT_THROW(manager->setDefaultOutputDevice(2), AudioManagerError);
    int listChanges = 0;
    const auto listener = manager->addDeviceListListener([&listChanges] { ++listChanges; });

    server->start();
    addStandardDevices();
    // Both conditions are needed: the device must be in the list, and the listener must have been
    // told of a change.
    ASSERT_TRUE(runUntil([&] { return listed(hdmi) && listChanges > 0; }));
    // The callback holds a reference to the local counter, so it must be gone before the test body
    // returns.
    manager->removeDeviceListListener(listener);
}

TEST_P(Connection, ReconnectsWhenTheServerDiesAndComesBack) {
    const auto builtInID = idOf(builtIn);
    const auto firstSession = manager->serverSession();
    EXPECT_GT(firstSession, 0U);
    int listChanges = 0;
    const auto listener = manager->addDeviceListListener([&listChanges] { ++listChanges; });

    server->stop();
    ASSERT_TRUE(runUntil([&] { return !hardware->isConnected() && listChanges > 0; }));
    EXPECT_TRUE(manager->allOutputDevices().empty());
    // Session 0 stands for no connection; a live one has a number above it.
    EXPECT_EQ(manager->serverSession(), 0U);
    try {
        manager->setDefaultOutputDevice(builtInID);
        FAIL() << "no error";
    } catch (const AudioManagerError& error) {
        EXPECT_EQ(error.status(), kAudioHardwareNotRunningError);
    }

    // Cleared so that the notification of the disconnect cannot satisfy the wait for the
    // reconnect.
    listChanges = 0;
    server->start();
    addStandardDevices();
    ASSERT_TRUE(runUntil([&] { return listed(usbDAC) && listed(hdmi) && listChanges > 0; }));
    // A device that comes back under its name keeps its ID, in a session of its own.
    EXPECT_EQ(idOf(builtIn), builtInID);
    EXPECT_GT(manager->serverSession(), firstSession);
    manager->setDefaultOutputDevice(idOf(usbDAC));
    EXPECT_THAT(server->pactl({"get-default-sink"}), ::testing::HasSubstr(usbDAC));
    manager->removeDeviceListListener(listener);
}

TEST_P(Connection, AHungServerAnswersWithAStatusInsteadOfFreezing) {
    const auto usbID = idOf(usbDAC);
    server->suspend();
    try {
        manager->setDefaultOutputDevice(usbID);
        FAIL() << "no error";
    } catch (const AudioManagerError& error) {
        EXPECT_EQ(error.status(), kAudioHardwareNotRunningError);
    }
    // Reads keep answering from what is known.
    EXPECT_EQ(idOf(usbDAC), usbID);
    server->resume();
    // A request may still fail just after the resume, so an exception here means another try,
    // until runUntil gives up.
    ASSERT_TRUE(runUntil([&] {
        try {
            manager->setDefaultOutputDevice(usbID);
            return true;
        } catch (const AudioManagerError&) {
            return false;
        }
    }));
}

INSTANTIATE_TEST_SUITE_P(Servers, Connection, bothServers(), serverName);

} // namespace
} // namespace echomesh::testing
