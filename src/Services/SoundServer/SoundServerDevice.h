#pragma once

// What the sound server says about a sink or source, turned into the hardware layer's terms.
// No libpulse here: these rules are plain data in, plain data out.

#include "Models/AudioDevice.h"
#include "Models/SyncOffset.h"
#include "Services/SoundServer/SoundServerIdentity.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace echomesh {

using SoundServerProperties = std::map<std::string, std::string, std::less<>>;

// Marks the combined sinks this program makes.
inline constexpr std::string_view multiOutputPropertyKey = "echomesh.multioutput";
inline constexpr std::string_view combineModuleName = "module-combine-sink";
// A delay stage in front of a member that sounds earlier than the others: a filter sink that
// plays into the member, marked with the name of the combined sink it serves. Nobody else
// sees it: it is no device of the hardware layer.
inline constexpr std::string_view delayStageModuleName = "module-ladspa-sink";
inline constexpr std::string_view delayStagePropertyKey = "echomesh.sync-stage-of";
// On a delay stage: the member it plays into. A stage whose member went must go at once: a
// session manager would send its sound elsewhere, into another member as an echo.
inline constexpr std::string_view delayStageMemberPropertyKey = "echomesh.sync-stage-member";
// On the combined sink: how much later than its members' own latency it sounds, in ms.
inline constexpr std::string_view syncDelayPropertyKey = "echomesh.sync-delay-ms";

// The feed of the speakers in other rooms: a sink that writes into a FIFO, which the Snapcast
// server reads. Marked, so that only ours is ever unloaded.
inline constexpr std::string_view pipeSinkModuleName = "module-pipe-sink";
inline constexpr std::string_view pipeSinkPropertyKey = "echomesh.other-rooms";

// How a sink or source is attached, from its properties and the name of its active port.
TransportType transportFromProperties(const SoundServerProperties& properties,
                                      std::string_view activePort);

// The address of the Bluetooth device a sink plays on, as BlueZ writes it
// ("AA:BB:CC:DD:EE:FF"): from "device.string" where the bus is Bluetooth, else from BlueZ's object
// path ("bluez.path" on PulseAudio, "api.bluez5.path" on PipeWire). Empty where none is named.
std::string bluetoothAddressFromProperties(const SoundServerProperties& properties);

// The battery level a card's "bluetooth.battery" gives ("85%"), from 0 to 100; none where it
// is no such number.
std::optional<float> batteryFromCardProperty(std::string_view text);

// Whether the server would take `name` as a sink name as it is: 1 to 127 of
// [A-Za-z0-9._-]. Anything else could be renamed or read as module-argument syntax.
bool isPlainSinkName(std::string_view name);

// What a server's combine module takes, of the arguments we give it.
struct CombineModuleDialect {
    // The members' list: "slaves" on PulseAudio and PipeWire before 1.0, which ignores "sinks"
    // and would combine every sink; "sinks" from PipeWire 1.0, whose newest versions refuse
    // "slaves".
    std::string_view memberListKey = "slaves";
    // PipeWire from 0.3.71 delays each member by its gap to the slowest at once, when asked.
    bool latencyCompensation = false;
    // PulseAudio moves its members towards each other by resampling, one step per adjust time
    // (10 s unless told): a mix made anew would take half a minute to come into time.
    bool adjustsEverySecond = false;
    // The resampler the combine module's rate control runs through, where the server lets us
    // choose. PulseAudio's default, speex, aborts the whole server when the rate of a path into
    // an output above 65535 Hz (a 96 kHz DAC, or a delay stage in front of one) changes twice
    // in a row off its base: speex carries its filter phase over as a fraction whose
    // denominator is that output's rate, and the product of two such denominators overflows 32
    // bits, which speex reports as an error that PulseAudio asserts never happens. soxr's
    // variable-rate mode keeps the ratio as a real number and has no such limit.
    std::string_view resampleMethod;
    // The version could not be read: this is what PulseAudio and the PipeWire of Debian 12
    // take.
    bool guessed = false;

    static CombineModuleDialect of(const SoundServerIdentity& server);
};

// The argument string for the combine module, or none when any part could change what the
// arguments say. Members are listed once each, in their first order. `syncDelayMs`, where not
// 0, is marked on the sink, so that its latency can include what its delay stages add.
std::optional<std::string>
combineModuleArguments(const CombineModuleDialect& dialect, std::string_view sinkName,
                       std::string_view description, const std::vector<std::string>& memberNames,
                       std::uint32_t rate, std::uint32_t syncDelayMs = 0);

// The name of the delay stage in front of the `position`-th member (from 0) of a combined sink.
std::string delayStageName(std::string_view combinedName, std::size_t position);

// The arguments of a delay stage that holds back what it plays into `memberName` by `delayMs`
// (1 to `longestSyncOffsetMs`), or none when a name could change what the arguments say.
std::optional<std::string> delayStageArguments(std::string_view stageName,
                                               std::string_view memberName,
                                               std::string_view combinedName,
                                               std::uint32_t delayMs);

// Whether a module the server lists is one this program loads: the combine module, or the
// delay stage's, by its name and with our marks in its arguments. A sink that only carries our
// marks is not ours: anyone can give a sink a property.
bool isOurCombineModule(std::string_view moduleName, std::string_view arguments);
bool isOurDelayStageModule(std::string_view moduleName, std::string_view arguments);

// Whether `path` can stand in module arguments and a URI as it is: absolute, at most 255 of
// [A-Za-z0-9/._-], and no "..".
bool isPlainPath(std::string_view path);

// The arguments of the feed's pipe sink: 48 kHz, 16-bit stereo into `fifoPath`; on PulseAudio
// timed by the system clock, so that a full FIFO drops sound instead of holding the mix back.
// None when a name or the path could change what the arguments say.
std::optional<std::string> pipeSinkArguments(const SoundServerIdentity& server,
                                             std::string_view sinkName, std::string_view fifoPath);
bool isOurPipeSinkModule(std::string_view moduleName, std::string_view arguments);

// The combined sink a delay stage serves, from its properties; empty for any other sink.
std::string delayStageOwner(const SoundServerProperties& properties);
// The member a delay stage plays into, from its properties.
std::string delayStageMember(const SoundServerProperties& properties);

// The delay a combined sink's stages add, from its properties; 0 where it has none or the mark
// is not a plain number up to `longestSyncOffsetMs`.
std::uint32_t syncDelayMsOf(const SoundServerProperties& properties);

} // namespace echomesh
