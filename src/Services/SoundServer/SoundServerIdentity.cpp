/*
 * Works out which sound server is running and its version from the two strings it reports, so that
 * callers can choose what to ask of it. A kind is kept only together with a readable version;
 * otherwise the kind is unknown and the text is still there in said.
 */
#include "Services/SoundServer/SoundServerIdentity.h"

#include <charconv>
#include <tuple>

namespace echomesh {

namespace {

// "X.Y" or "X.Y.Z", optionally followed by anything that is not a digit or a dot
// ("16.1-rebootstrapped", "1.0.5-1ubuntu2"); none for anything else.
std::optional<std::tuple<int, int, int>> versionNumbers(std::string_view text) {
    int numbers[3] = {0, 0, 0};
    std::size_t count = 0;
    const char* position = text.data();
    const char* const end = text.data() + text.size();
    while (count < 3) {
        const auto [next, error] = std::from_chars(position, end, numbers[count]);
        if (error != std::errc{} || numbers[count] < 0) {
            break;
        }
        ++count;
        position = next;
        // Anything but a dot ends the version: "16.1-rebootstrapped" gives 16, 1 and 0, as the
        // unread third number stays 0. A lone "17" has too few numbers and gives none.
        if (position == end || *position != '.') {
            break;
        }
        ++position;
    }
    if (count < 2) {
        return std::nullopt;
    }
    return std::tuple{numbers[0], numbers[1], numbers[2]};
}

} // namespace

SoundServerIdentity SoundServerIdentity::fromServerInfo(std::string_view name,
                                                        std::string_view version) {
    SoundServerIdentity identity;
    identity.said = std::string(name) + " " + std::string(version);
    constexpr std::string_view onPipeWire = "(on PipeWire ";
    std::optional<std::tuple<int, int, int>> numbers;
    // PipeWire names its own version inside the name, so that is the one parsed; the version
    // argument then only goes into said.
    if (const auto at = name.find(onPipeWire); at != std::string_view::npos) {
        identity.kind = Kind::pipeWire;
        numbers = versionNumbers(name.substr(at + onPipeWire.size()));
    } else if (name == "pulseaudio") {
        identity.kind = Kind::pulseAudio;
        numbers = versionNumbers(version);
    }
    if (!numbers) {
        identity.kind = Kind::unknown;
        return identity;
    }
    std::tie(identity.major, identity.minor, identity.micro) = *numbers;
    return identity;
}

bool SoundServerIdentity::atLeast(int wantedMajor, int wantedMinor, int wantedMicro) const {
    // Compares numerically from the major number down: 1.0.0 passes for 0.3.71, and 0.3.8 does
    // not. The kind is not looked at, so callers check it first.
    return std::tie(major, minor, micro) >= std::tie(wantedMajor, wantedMinor, wantedMicro);
}

} // namespace echomesh
