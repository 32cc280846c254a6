/*
 * Turns the audio layer's codes, addresses and values into text, and holds the rules for matching
 * listeners, sizing values, accepting a volume and reading dictionaries. The functions keep no
 * state; those that take a property value choose by the type it holds, not by the property it came
 * from.
 */
#include "HardwareTypes/AudioHardwareTypes.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <type_traits>

namespace echomesh {

std::string fourCharCodeText(FourCharCode code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Bytes from 0x80 up turn negative where char is signed and so fail the first test; where
        // it is unsigned they fail the second.
        const auto character = static_cast<char>((code >> shift) & 0xFF);
        if (character < 0x20 || character > 0x7E) {
            // One unprintable byte drops the characters gathered so far: code 0 gives "0".
            return std::to_string(code);
        }
        text += character;
    }
    return text;
}

bool addressMatches(const AudioObjectPropertyAddress& registered,
                    const AudioObjectPropertyAddress& changed) {
    // Wildcards count only on the registered side. A listener on any selector, scope glob, element
    // 0 hears volm/glob/0 but not volm/outp/0.
    return (registered.mSelector == kAudioObjectPropertySelectorWildcard ||
            registered.mSelector == changed.mSelector) &&
           (registered.mScope == kAudioObjectPropertyScopeWildcard ||
            registered.mScope == changed.mScope) &&
           (registered.mElement == kAudioObjectPropertyElementWildcard ||
            registered.mElement == changed.mElement);
}

std::string addressText(const AudioObjectPropertyAddress& address) {
    return fourCharCodeText(address.mSelector) + "/" + fourCharCodeText(address.mScope) + "/" +
           std::to_string(address.mElement);
}

std::string propertyValueText(const AudioPropertyValue& value) {
    return std::visit(
        [](const auto& held) -> std::string {
            using T = std::decay_t<decltype(held)>;
            std::ostringstream out;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out << "none";
            } else if constexpr (std::is_same_v<T, std::string>) {
                out << '"' << held << '"';
            } else if constexpr (std::is_same_v<T, std::vector<AudioObjectID>>) {
                out << '[';
                for (std::size_t index = 0; index < held.size(); ++index) {
                    out << (index == 0 ? "" : ", ") << held[index];
                }
                out << ']';
            } else if constexpr (std::is_same_v<T, AudioValueRange>) {
                out << '{' << held.mMinimum << ", " << held.mMaximum << '}';
            } else {
                // Integers and floating-point numbers, the latter with the stream's default six
                // significant digits: 48000.0 prints as 48000.
                out << held;
            }
            return out.str();
        },
        value);
}

std::uint32_t propertyValueByteSize(const AudioPropertyValue& value) {
    return std::visit(
        [](const auto& held) -> std::uint32_t {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::vector<AudioObjectID>>) {
                // Counts the elements, not the vector object: three IDs give 12, an empty list 0.
                return static_cast<std::uint32_t>(held.size() * sizeof(AudioObjectID));
            } else if constexpr (std::is_same_v<T, std::string> ||
                                 std::is_same_v<T, std::monostate>) {
                // "No value" counts as a string that is absent, so it takes a pointer's size too.
                return sizeof(void*);
            } else {
                return sizeof(T);
            }
        },
        value);
}

OSStatus volumeScalarFrom(const AudioPropertyValue& value, float& outScalar) {
    const auto* scalar = std::get_if<float>(&value);
    // Only a float passes; a double or an integer is refused, not converted. `outScalar` stays
    // untouched on both refusals.
    if (scalar == nullptr) {
        return kAudioHardwareBadPropertySizeError;
    }
    // Must come before the clamp, which would let NaN through and turn infinity into 1.
    if (!std::isfinite(*scalar)) {
        return kAudio_ParamError;
    }
    outScalar = std::clamp(*scalar, 0.0F, 1.0F);
    return noErr;
}

const AudioDictionaryValue* AudioDictionary::find(std::string_view key) const {
    const auto entry = entries.find(key);
    return entry == entries.end() ? nullptr : &entry->second;
}

const std::string* AudioDictionary::string(std::string_view key) const {
    const auto* value = find(key);
    // Null means either a missing key or a value of another type. The pointer leads into `entries`
    // and lasts only as long as that entry.
    return value == nullptr ? nullptr : std::get_if<std::string>(value);
}

} // namespace echomesh
