/*
 * Checks that the shared manager is installed once, keeps the hardware it was given and refuses a
 * second installation.
 */
#include "Runtime/ManualMainLoop.h"
#include "Services/AudioDeviceManager.h"
#include "Services/Simulated/SimulatedAudioHardware.h"

#include <gtest/gtest.h>

namespace echomesh {
namespace {

// The one process-wide instance: this is the only test that creates it.
TEST(SharedAudioDeviceManager, IsBuiltOnceOverTheInstalledHardware) {
    // Both are static because the shared manager outlives this test and still refers to the
    // hardware, so locals would leave it dangling.
    static ManualMainLoop loop;
    static SimulatedAudioHardware hardware;
    hardware.addDevice(SimulatedAudioHardware::outputDevice("speakers", "Speakers"));

    AudioDeviceManager::installShared(hardware, loop);
    auto& shared = AudioDeviceManager::shared();
    EXPECT_EQ(&shared, &AudioDeviceManager::shared());
    EXPECT_EQ(&shared.hardware(), &hardware);
    EXPECT_EQ(shared.allOutputDevices().size(), 1U);
    EXPECT_THROW(AudioDeviceManager::installShared(hardware, loop), std::logic_error);
}

} // namespace
} // namespace echomesh
