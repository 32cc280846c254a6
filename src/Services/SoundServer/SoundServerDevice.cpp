/*
 * Turns property lists from the sound server into plain values, and builds and recognises the
 * argument strings of the modules the program loads. The classifying functions read properties
 * through one lookup that gives an empty view for a missing key, so absent and empty count the
 * same. The argument builders check every name, path or description they are given and return none
 * instead of escaping it. The marks they write are the ones the recognising functions and property
 * readers look for, so both sides must change together.
 */
#include "Services/SoundServer/SoundServerDevice.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace echomesh {

namespace {

// The view points into the map, so it must not outlive the properties it came from.
std::string_view property(const SoundServerProperties& properties, std::string_view key) {
    const auto found = properties.find(key);
    return found == properties.end() ? std::string_view{} : std::string_view(found->second);
}

std::string lowered(std::string_view text) {
    std::string result(text);
    // The character is taken as unsigned because std::tolower is undefined for negative values,
    // which bytes above 0x7F would be where char is signed.
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char character) {
        return static_cast<char>(std::tolower(character));
    });
    return result;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool hasKeyStartingWith(const SoundServerProperties& properties, std::string_view prefix) {
    // The map is sorted, so keys with this prefix begin at the first key not less than it. For
    // "raop." a key such as "raop.ip" is found without a scan, and looking at that one entry is
    // enough.
    const auto first = properties.lower_bound(prefix);
    return first != properties.end() && first->first.starts_with(prefix);
}

bool isCombined(const SoundServerProperties& properties) {
    return properties.contains(multiOutputPropertyKey) || properties.contains("combine.slaves") ||
           property(properties, "node.group").starts_with("combine-sink");
}

std::optional<TransportType> bluetoothTransport(const SoundServerProperties& properties) {
    if (property(properties, "device.bus") != "bluetooth" &&
        property(properties, "device.api") != "bluez5") {
        return std::nullopt;
    }
    // The hints are spread over several properties, so they are joined and searched as one text.
    // The spaces keep a match from running across two values. A profile with "bap" in it gives
    // Bluetooth LE, while "a2dp-sink" with codec "sbc" gives plain Bluetooth.
    const auto profile = lowered(std::string(property(properties, "api.bluez5.profile")) + " " +
                                 std::string(property(properties, "bluetooth.protocol")) + " " +
                                 std::string(property(properties, "device.profile.name")) + " " +
                                 std::string(property(properties, "api.bluez5.codec")));
    const bool lowEnergy = contains(profile, "bap") || contains(profile, "le-audio") ||
                           contains(profile, "le_audio") || contains(profile, "lc3");
    return lowEnergy ? TransportType::bluetoothLE : TransportType::bluetooth;
}

std::optional<TransportType> displayTransport(const SoundServerProperties& properties,
                                              std::string_view activePort) {
    const auto where = lowered(std::string(activePort) + " " +
                               std::string(property(properties, "device.profile.name")) + " " +
                               std::string(property(properties, "device.profile.description")));
    // HDMI is tested first, so a text that mentions both comes out as HDMI.
    if (contains(where, "hdmi")) {
        return TransportType::hdmi;
    }
    if (contains(where, "displayport")) {
        return TransportType::displayPort;
    }
    return std::nullopt;
}

bool isModuleMade(const SoundServerProperties& properties) {
    const auto deviceClass = property(properties, "device.class");
    return deviceClass == "abstract" || deviceClass == "filter" ||
           property(properties, "factory.name") == "support.null-audio-sink" ||
           property(properties, "node.virtual") == "true";
}

} // namespace

namespace {

// Six pairs of hexadecimal digits with `separator` between them, upper-cased; empty otherwise.
std::string macAddress(std::string_view text, char separator) {
    // Six pairs and five separators make 17 characters. Separators therefore sit at positions 2,
    // 5, 8, 11 and 14, where the position modulo 3 is 2.
    if (text.size() != 17) {
        return {};
    }
    std::string address;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (at % 3 == 2) {
            if (c != separator) {
                return {};
            }
            // The result has colons whatever the separator was, so both property forms give the
            // same spelling.
            address += ':';
        } else if (std::isxdigit(static_cast<unsigned char>(c)) != 0) {
            address += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else {
            return {};
        }
    }
    return address;
}

} // namespace

std::string bluetoothAddressFromProperties(const SoundServerProperties& properties) {
    // A "device.string" that is not an address does not end the search; the object paths are still
    // tried.
    if (property(properties, "device.bus") == "bluetooth") {
        if (auto address = macAddress(property(properties, "device.string"), ':');
            !address.empty()) {
            return address;
        }
    }
    for (const auto key : {"bluez.path", "api.bluez5.path"}) {
        const auto path = property(properties, key);
        const auto device = path.rfind("/dev_");
        if (path.starts_with("/org/bluez/") && device != std::string_view::npos) {
            // The 5 skips "/dev_" itself. Whatever follows must be exactly one address, so a path
            // that goes on below the device is refused.
            if (auto address = macAddress(path.substr(device + 5), '_'); !address.empty()) {
                return address;
            }
        }
    }
    return {};
}

std::optional<float> batteryFromCardProperty(std::string_view text) {
    if (text.ends_with('%')) {
        text.remove_suffix(1);
    }
    // Digits only, and at most three, so std::stoi can neither throw nor overflow. "85%" gives 85,
    // "100" gives 100, and "%", "-5" and "101" give none.
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    const auto level = std::stoi(std::string(text));
    return level <= 100 ? std::optional<float>(static_cast<float>(level)) : std::nullopt;
}

TransportType transportFromProperties(const SoundServerProperties& properties,
                                      std::string_view activePort) {
    // The first match decides, so the order matters: a sink can fit several rules, and the more
    // telling ones come before the plain bus. A combined sink is an aggregate whatever else its
    // properties say.
    if (isCombined(properties)) {
        return TransportType::aggregate;
    }
    if (hasKeyStartingWith(properties, "raop.") || property(properties, "device.api") == "raop") {
        return TransportType::airPlay;
    }
    if (const auto bluetooth = bluetoothTransport(properties)) {
        return *bluetooth;
    }
    // Must come before the bus checks: an HDMI output on a PCI sound card would otherwise be
    // reported as PCI.
    if (const auto display = displayTransport(properties, activePort)) {
        return *display;
    }
    const auto bus = property(properties, "device.bus");
    if (bus == "usb") {
        return TransportType::usb;
    }
    if (bus == "firewire" || bus == "ieee1394") {
        return TransportType::firewire;
    }
    if (bus == "thunderbolt") {
        return TransportType::thunderbolt;
    }
    // Tested before "pci", so that an internal speaker on a PCI sound card counts as built in.
    if (property(properties, "device.form_factor") == "internal" || bus == "platform" ||
        bus == "soc") {
        return TransportType::builtIn;
    }
    if (bus == "pci") {
        return TransportType::pci;
    }
    // Comes after the buses, so a node marked virtual that still names one of those buses is
    // classed by the bus.
    if (isModuleMade(properties)) {
        return TransportType::virtual_;
    }
    return TransportType::unknown;
}

bool isPlainSinkName(std::string_view name) {
    return !name.empty() && name.size() <= 127 &&
           std::all_of(name.begin(), name.end(), [](unsigned char character) {
               return std::isalnum(character) || character == '.' || character == '_' ||
                      character == '-';
           });
}

CombineModuleDialect CombineModuleDialect::of(const SoundServerIdentity& server) {
    using Kind = SoundServerIdentity::Kind;
    CombineModuleDialect dialect;
    // The defaults of the struct stand for whatever a case does not set. PipeWire 1.2.0 gets
    // "sinks" and latency compensation, 0.3.71 gets "slaves" and compensation, and 0.3.65 gets
    // "slaves" alone.
    switch (server.kind) {
    case Kind::pulseAudio:
        dialect.adjustsEverySecond = true;
        dialect.resampleMethod = "soxr-mq";
        break;
    case Kind::pipeWire:
        dialect.latencyCompensation = server.atLeast(0, 3, 71);
        if (server.atLeast(1, 0, 0)) {
            dialect.memberListKey = "sinks";
        }
        break;
    case Kind::unknown:
        dialect.guessed = true;
        break;
    }
    return dialect;
}

std::optional<std::string> combineModuleArguments(const CombineModuleDialect& dialect,
                                                  std::string_view sinkName,
                                                  std::string_view description,
                                                  const std::vector<std::string>& memberNames,
                                                  std::uint32_t rate, std::uint32_t syncDelayMs) {
    // The description sits inside two levels of quotes; nothing in it may close them.
    const bool plainDescription =
        !description.empty() && description.size() <= 255 &&
        std::none_of(description.begin(), description.end(), [](unsigned char character) {
            // Control characters and the quoting characters are refused. Bytes from 0x80 up pass,
            // so UTF-8 text is allowed, and the limit of 255 counts bytes, not letters.
            return character < 0x20 || character == 0x7F || character == '\'' || character == '"' ||
                   character == '\\';
        });
    if (!isPlainSinkName(sinkName) || !plainDescription || memberNames.empty() || rate == 0) {
        return std::nullopt;
    }
    std::vector<std::string> members;
    for (const auto& member : memberNames) {
        // One bad member refuses the whole list; leaving it out would make a mix other than the
        // one asked for. A comma or space in a name would split the list or start a new argument.
        if (!isPlainSinkName(member)) {
            return std::nullopt;
        }
        // Repeats are dropped and the order is kept: "a", "b", "a" becomes "a,b".
        if (std::find(members.begin(), members.end(), member) == members.end()) {
            members.push_back(member);
        }
    }
    std::string memberList;
    for (const auto& member : members) {
        memberList += (memberList.empty() ? "" : ",") + member;
    }
    // The double quotes hold the whole property list together as one argument, and the single
    // quotes inside hold the description. The delay is capped at longestSyncOffsetMs because
    // syncDelayMsOf reads a larger mark as 0.
    return "sink_name=" + std::string(sinkName) + " " + std::string(dialect.memberListKey) + "=" +
           memberList + " rate=" + std::to_string(rate) +
           (dialect.latencyCompensation ? " latency_compensate=true" : "") +
           (dialect.adjustsEverySecond ? " adjust_time=1" : "") +
           (dialect.resampleMethod.empty()
                ? ""
                : " resample_method=" + std::string(dialect.resampleMethod)) +
           " sink_properties=\"device.description='" + std::string(description) + "' " +
           std::string(multiOutputPropertyKey) + "=1" +
           (syncDelayMs > 0 ? " " + std::string(syncDelayPropertyKey) + "=" +
                                  std::to_string(std::min(syncDelayMs, longestSyncOffsetMs))
                            : "") +
           "\"";
}

std::string delayStageName(std::string_view combinedName, std::size_t position) {
    // Positions count from 0 but names from 1: position 0 of "mix" gives "mix.sync-1".
    return std::string(combinedName) + ".sync-" + std::to_string(position + 1);
}

std::optional<std::string> delayStageArguments(std::string_view stageName,
                                               std::string_view memberName,
                                               std::string_view combinedName,
                                               std::uint32_t delayMs) {
    // Unlike the mark on the combined sink, a delay that is too long is refused here, not capped.
    // The combined sink's name is checked too, as it is written into the properties.
    if (!isPlainSinkName(stageName) || !isPlainSinkName(memberName) ||
        !isPlainSinkName(combinedName) || delayMs == 0 || delayMs > longestSyncOffsetMs) {
        return std::nullopt;
    }
    // Seconds, written without the locale: a decimal comma would end the control list.
    const auto millis = std::to_string(delayMs % 1000);
    // The remainder is padded to three digits, or 5 ms would read as half a second: 5 gives
    // "0.005", 250 gives "0.250" and 1020 gives "1.020". The remainder has one to three digits, so
    // the padding length cannot go below zero.
    const auto seconds =
        std::to_string(delayMs / 1000) + "." + std::string(3 - millis.size(), '0') + millis;
    // Wet only: the stage passes nothing through undelayed.
    return "sink_name=" + std::string(stageName) + " sink_master=" + std::string(memberName) +
           " plugin=delay label=delay_5s control=" + seconds +
           ",1 sink_properties=\"device.description='Echomesh sync delay' " +
           std::string(delayStagePropertyKey) + "=" + std::string(combinedName) + " " +
           std::string(delayStageMemberPropertyKey) + "=" + std::string(memberName) + "\"";
}

bool isOurCombineModule(std::string_view moduleName, std::string_view arguments) {
    // Looks for the mark exactly as combineModuleArguments writes it, value included.
    return moduleName == combineModuleName &&
           contains(arguments, std::string(multiOutputPropertyKey) + "=1");
}

bool isOurDelayStageModule(std::string_view moduleName, std::string_view arguments) {
    // The mark is matched without a value, because what follows it is the combined sink's name,
    // which differs from mix to mix.
    return moduleName == delayStageModuleName && contains(arguments, "label=delay_5s") &&
           contains(arguments, std::string(delayStagePropertyKey) + "=");
}

bool isPlainPath(std::string_view path) {
    // The root "/" alone is refused. ".." is refused anywhere, even inside a file name such as
    // "a..b".
    return path.size() > 1 && path.size() <= 255 && path.front() == '/' && !contains(path, "..") &&
           std::all_of(path.begin(), path.end(), [](unsigned char character) {
               return std::isalnum(character) || character == '/' || character == '.' ||
                      character == '_' || character == '-';
           });
}

std::optional<std::string> pipeSinkArguments(const SoundServerIdentity& server,
                                             std::string_view sinkName, std::string_view fifoPath) {
    if (!isPlainSinkName(sinkName) || !isPlainPath(fifoPath)) {
        return std::nullopt;
    }
    // PipeWire's pipe sink drops what does not fit already, and knows no such argument.
    const bool systemClock = server.kind == SoundServerIdentity::Kind::pulseAudio;
    return "sink_name=" + std::string(sinkName) + " file=" + std::string(fifoPath) +
           " format=s16le rate=48000 channels=2" +
           (systemClock ? " use_system_clock_for_timing=yes" : "") +
           " sink_properties=\"device.description='Echomesh Other Rooms' " +
           std::string(pipeSinkPropertyKey) + "=1\"";
}

bool isOurPipeSinkModule(std::string_view moduleName, std::string_view arguments) {
    return moduleName == pipeSinkModuleName &&
           contains(arguments, std::string(pipeSinkPropertyKey) + "=1");
}

std::string delayStageOwner(const SoundServerProperties& properties) {
    return std::string(property(properties, delayStagePropertyKey));
}

std::string delayStageMember(const SoundServerProperties& properties) {
    return std::string(property(properties, delayStageMemberPropertyKey));
}

std::uint32_t syncDelayMsOf(const SoundServerProperties& properties) {
    const auto text = property(properties, syncDelayPropertyKey);
    // At most four digits, so std::stoul cannot throw or overflow. "250" gives 250, while "12ms"
    // and "-5" give 0.
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(),
                     [](unsigned char character) { return std::isdigit(character); })) {
        return 0;
    }
    const auto value = static_cast<std::uint32_t>(std::stoul(std::string(text)));
    // A value over the limit is dropped, not capped, as the program's own marks do not exceed it.
    return value <= longestSyncOffsetMs ? value : 0;
}

} // namespace echomesh
