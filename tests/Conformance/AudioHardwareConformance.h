/*
 * Fixture that runs the same tests against whichever AudioHardware the parameter's factory makes.
 * SetUp() makes a new driver for the test, and the helpers reach the hardware through it. The
 * reading helpers turn an answer of an unexpected type into a fallback value, while listen()
 * gathers notifications in a Heard that the test inspects after letting the driver's loop run.
 */
#pragma once

#include "Conformance/HardwareDriver.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace echomesh::testing {

using ListenerFunction = std::function<void(std::uint32_t, const AudioObjectPropertyAddress*)>;

// What listeners heard, and on which thread.
struct Heard {
    // Grows in order of arrival over all deliveries; a test clears it before waiting for a further
    // change.
    std::vector<AudioObjectPropertyAddress> addresses;
    // Sticky: one delivery on another thread sets it, and later ones on the right thread do not
    // reset it.
    bool offMainThread = false;
};

class AudioHardwareConformance : public ::testing::TestWithParam<HardwareDriverFactory> {
  protected:
    void SetUp() override { driver = GetParam().make(); }

    AudioHardware& hardware() { return driver->hardware(); }

    // The read has to succeed even when there are no devices: an empty list is an answer, not an
    // error.
    std::vector<AudioObjectID> deviceList() {
        AudioPropertyValue value;
        EXPECT_EQ(hardware().getPropertyData(kAudioObjectSystemObject, kAudioHardwareDevicesAddress,
                                             value),
                  noErr);
        const auto* ids = std::get_if<std::vector<AudioObjectID>>(&value);
        return ids == nullptr ? std::vector<AudioObjectID>{} : *ids;
    }

    // A device whose uid cannot be read is passed over without failing the test; no match gives
    // kAudioObjectUnknown, which is 0.
    AudioObjectID idOf(const std::string& uid) {
        for (const auto id : deviceList()) {
            AudioPropertyValue value;
            if (hardware().getPropertyData(id, globalAddress(kAudioDevicePropertyDeviceUID),
                                           value) == noErr &&
                value == AudioPropertyValue{uid}) {
                return id;
            }
        }
        return kAudioObjectUnknown;
    }

    // A failed read is recorded and the test goes on with the value as it is; where an error is
    // the expected answer, statusOf() is the one to use.
    AudioPropertyValue read(AudioObjectID object, const AudioObjectPropertyAddress& address) {
        AudioPropertyValue value;
        const auto status = hardware().getPropertyData(object, address, value);
        EXPECT_EQ(status, noErr) << addressText(address);
        return value;
    }

    OSStatus statusOf(AudioObjectID object, const AudioObjectPropertyAddress& address) {
        AudioPropertyValue value;
        return hardware().getPropertyData(object, address, value);
    }

    // The fallback of -1 lies outside the range 0 to 1, so it cannot pass for a real volume.
    float volume(AudioObjectID device, AudioObjectPropertyElement element) {
        const auto value = read(device, outputAddress(kAudioDevicePropertyVolumeScalar, element));
        return std::get_if<float>(&value) == nullptr ? -1.0F : std::get<float>(value);
    }

    AudioObjectID defaultOutput() {
        const auto value = read(kAudioObjectSystemObject, kAudioHardwareDefaultOutputDeviceAddress);
        return std::get_if<std::uint32_t>(&value) == nullptr ? 0U : std::get<std::uint32_t>(value);
    }

    // The block refers to heard, which must therefore outlive the deliveries. The thread that
    // calls listen() is the one later deliveries are compared with. Keep the returned block if the
    // listener is to be removed, since removal takes the same block.
    AudioObjectPropertyListenerBlock
    listen(AudioObjectID object, const AudioObjectPropertyAddress& address, Heard& heard) {
        auto block = std::make_shared<const ListenerFunction>(
            [&heard, main = std::this_thread::get_id()](std::uint32_t count,
                                                        const AudioObjectPropertyAddress* changed) {
                heard.offMainThread |= std::this_thread::get_id() != main;
                heard.addresses.insert(heard.addresses.end(), changed, changed + count);
            });
        EXPECT_EQ(hardware().addPropertyListenerBlock(object, address, driver->loop(), block),
                  noErr);
        return block;
    }

    // Members keep their given order, and the result is a plain value, so a test can erase a key
    // or alter the first or last member to make a special case.
    static AudioDictionary description(const std::string& uid,
                                       const std::vector<std::string>& members,
                                       const std::string& master) {
        std::vector<AudioDictionary> list;
        for (const auto& member : members) {
            list.push_back(AudioDictionary{{{std::string(kAudioSubDeviceUIDKey), member}}});
        }
        return AudioDictionary{{{"name", std::string("Echomesh Multi-Output")},
                                {"uid", uid},
                                {"subdevices", list},
                                {"stacked", std::int64_t{1}},
                                {"master", master}}};
    }

    std::unique_ptr<HardwareDriver> driver;
};

} // namespace echomesh::testing
