#pragma once

#include "Runtime/DefaultsStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace echomesh {

// Outputs the user saved under a name ("Living room"), each with the volume and sync offset it
// had, to share them again in one step.
struct NamedMix {
    struct Output {
        std::string uid;
        // None where no volume was stored for it: it keeps whatever it plays at.
        std::optional<float> volume;
        std::uint32_t syncOffsetMs = 0;

        friend bool operator==(const Output&, const Output&) = default;
    };

    std::string name;
    std::vector<Output> outputs;

    friend bool operator==(const NamedMix&, const NamedMix&) = default;
};

// Long enough for any room's name in any script, short enough for a menu.
inline constexpr std::size_t longestMixName = 40;
// More than a menu can usefully show.
inline constexpr std::size_t mostNamedMixes = 30;

// The name as it is kept: white space around it trimmed. None when it is empty, longer than
// `longestMixName` characters, or not one plain line (control characters, bidirectional
// controls, bytes that are not UTF-8).
std::optional<std::string> mixNameFrom(std::string_view text);

// The mixes as the settings keep them: a table with a row per output, {"mix": name, "output":
// UID, "volume": 0...1 where one was stored, "syncOffsetMs": where not 0}, in the mixes' order.
DefaultsRecords namedMixRecords(const std::vector<NamedMix>& mixes);
// Whether a row is one of that table's, every field of its type and in range.
bool isNamedMixRecord(const DefaultsDictionary& record);
// The mixes of the table's rows, in the order each first appears.
std::vector<NamedMix> namedMixesFrom(const DefaultsRecords& records);

} // namespace echomesh
