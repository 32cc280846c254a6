#pragma once

#include "Models/AudioDevice.h"
#include "Models/DeviceVolume.h"
#include "Models/SyncOffset.h"
#include "Runtime/MainLoop.h"
#include "Services/AudioHardware.h"
#include "Services/AudioManagerError.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace echomesh {

// The audio layer's one service: lists devices, reads their properties, writes volumes and the
// default output, and builds and destroys the multi-output device. It keeps nothing: every call
// asks the hardware afresh. Main thread only.
class AudioDeviceManager {
  public:
    // The registration of a device-list listener; removal needs this very handle.
    using ListenerHandle = AudioObjectPropertyListenerBlock;

    static constexpr std::string_view multiOutputDeviceName = "Echomesh Multi-Output";
    static constexpr std::string_view multiOutputUIDPrefix = "com.echomesh.multioutput.";

    AudioDeviceManager(AudioHardware& hardware, MainLoop& mainLoop);

    // Chooses the hardware and main loop that `shared()` is built over. Must come before the
    // first use of `shared()`; throws std::logic_error afterwards.
    static void installShared(AudioHardware& hardware, MainLoop& mainLoop);
    // The process-wide instance, created on first use; throws std::logic_error when nothing
    // was installed.
    static AudioDeviceManager& shared();

    AudioHardware& hardware() const { return hardware_; }

    // The devices that have output streams, aggregates left out, in the hardware's order.
    std::vector<AudioDevice> allOutputDevices() const;
    // The devices that have input streams (microphones and line inputs), in the hardware's
    // order.
    std::vector<AudioDevice> allInputDevices() const;
    std::optional<std::string> stringProperty(AudioObjectID device,
                                              AudioObjectPropertySelector selector) const;
    TransportType transportType(AudioObjectID device) const;
    // The first device, inputs and aggregates included, whose UID is `uid`.
    std::optional<AudioObjectID> deviceIDForUID(std::string_view uid) const;
    // (latency + safety offset + buffer frames) / rate, in milliseconds; 0 when the rate is not
    // above 0.
    double reportedLatencyMs(AudioObjectID device) const;
    // Sets the buffer to the device's minimum frame count, but at least 256 frames.
    void minimizeBufferSize(AudioObjectID device) const;
    std::optional<AudioObjectID> defaultOutputDeviceID() const;
    // Clamps to 0...1 and writes elements 0, 1 and 2, in this order, whatever each answers.
    void setDeviceVolume(AudioObjectID device, float volume) const;
    // The device's main volume and mute; none where its volume cannot be read. A device without
    // a mute switch is not muted.
    std::optional<DeviceVolume> deviceVolume(AudioObjectID device) const;
    // Whatever it answers.
    void setDeviceMute(AudioObjectID device, bool muted) const;
    // The battery level the sound server knows for the device, in percent; none where it knows
    // none.
    std::optional<float> batteryLevel(AudioObjectID device) const;

    // `handler` runs on the main loop once per reported change of the device list, always in a
    // later turn than the hardware's own callback.
    ListenerHandle addDeviceListListener(std::function<void()> handler) const;
    void removeDeviceListListener(const ListenerHandle& handle) const;
    // The same for changes of the default output, whoever made them.
    ListenerHandle addDefaultOutputListener(std::function<void()> handler) const;
    void removeDefaultOutputListener(const ListenerHandle& handle) const;
    // The same for changes of any of a device's properties (its volumes, mute and battery among
    // them), and once when it goes away.
    ListenerHandle addDevicePropertyListener(AudioObjectID device,
                                             std::function<void()> handler) const;
    void removeDevicePropertyListener(AudioObjectID device, const ListenerHandle& handle) const;

    // 0 while the sound server cannot be reached; otherwise the number of the current
    // connection to it, which changes when the server restarts. 1 when the hardware cannot say.
    std::uint32_t serverSession() const;

    // Destroys the multi-output devices that this program made (by their UID prefix) and that
    // are not among `owned`: what a run that crashed left behind. Gives those it destroyed.
    std::vector<AudioObjectID>
    destroyLeftoverMultiOutputDevices(const std::vector<AudioObjectID>& owned) const;

    // Throws AudioManagerError (deviceCreationFailed) with the hardware's status. Members with
    // an offset are handed to the hardware with it.
    AudioObjectID createMultiOutputDevice(const std::vector<std::string>& deviceUIDs,
                                          const std::string& masterUID,
                                          const SyncOffsets& syncOffsetsMs = {}) const;
    // Throws AudioManagerError (propertyWriteFailed).
    void setDefaultOutputDevice(AudioObjectID device) const;
    // Throws AudioManagerError (deviceDestructionFailed).
    void destroyMultiOutputDevice(AudioObjectID device) const;

  private:
    // The devices with streams in `scope`, aggregates left out.
    std::vector<AudioDevice> devicesWithStreams(AudioObjectPropertyScope scope) const;
    // The error of a failed change, with the server's reason; its status goes to the log.
    AudioManagerError failure(AudioManagerError::Kind kind, OSStatus status) const;

    std::optional<std::vector<AudioObjectID>> deviceList() const;
    ListenerHandle addListener(AudioObjectID object, const AudioObjectPropertyAddress& address,
                               std::function<void()> handler) const;
    void removeListener(AudioObjectID object, const AudioObjectPropertyAddress& address,
                        const ListenerHandle& handle) const;
    template <typename T>
    std::optional<T> read(AudioObjectID object, const AudioObjectPropertyAddress& address) const;

    AudioHardware& hardware_;
    MainLoop& mainLoop_;
};

} // namespace echomesh
