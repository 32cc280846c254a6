#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace echomesh {

// Which sound server answers, and which version of it: the combine module's arguments differ.
struct SoundServerIdentity {
    enum class Kind { pulseAudio, pipeWire, unknown };

    Kind kind = Kind::unknown;
    int major = 0;
    int minor = 0;
    int micro = 0;
    // What the server said, for the log.
    std::string said;

    // From the server information: PulseAudio names itself "pulseaudio" and gives its version
    // apart; pipewire-pulse names itself "PulseAudio (on PipeWire X.Y.Z)" and gives the
    // PulseAudio version it mimics. Unknown when the version cannot be read.
    static SoundServerIdentity fromServerInfo(std::string_view name, std::string_view version);

    // Whether the version is `major.minor.micro` or later.
    bool atLeast(int wantedMajor, int wantedMinor, int wantedMicro) const;

    friend bool operator==(const SoundServerIdentity&, const SoundServerIdentity&) = default;
};

} // namespace echomesh
