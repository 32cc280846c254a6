/*
 * Turns stored settings into checked values. read() fetches each key from the defaults store, and
 * a value of the wrong type or outside its range leaves the field's default in place. The server
 * text goes through snapcastEndpointFrom(), which judges host and port by their characters, length
 * and range, without looking anything up. Text it refuses ends up in unreadableServer, which tells
 * a bad server setting from an absent one.
 */
#include "Services/Snapcast/OtherRoomsSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace echomesh {

namespace {

// Both bounds are inclusive. This check is what keeps the narrowing casts in read() from losing
// bits.
std::optional<std::int64_t> wholeNumber(const DefaultsStore& defaults, std::string_view key,
                                        std::int64_t lowest, std::int64_t highest) {
    const auto value = defaults.value(key);
    const auto* number = value ? std::get_if<std::int64_t>(&*value) : nullptr;
    if (number == nullptr || *number < lowest || *number > highest) {
        return std::nullopt;
    }
    return *number;
}

std::optional<std::uint16_t> port(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars() stops at the first character that is no digit, so "1705x" gives 1705 and only
    // the end check refuses it; 70000 fits the unsigned and is caught by the range.
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

bool isHostName(std::string_view host) {
    return !host.empty() && host.size() <= 253 && host.front() != '-' &&
           std::all_of(host.begin(), host.end(), [](unsigned char character) {
               // The parameter is unsigned because isalnum() is undefined for the negative values
               // a plain char can hold.
               return std::isalnum(character) || character == '.' || character == '-';
           });
}

bool isIPv6(std::string_view host) {
    return !host.empty() && host.size() <= 45 &&
           std::all_of(host.begin(), host.end(), [](unsigned char character) {
               return std::isxdigit(character) || character == ':' || character == '.';
           });
}

} // namespace

std::optional<SnapcastControl::Endpoint> snapcastEndpointFrom(std::string_view text) {
    SnapcastControl::Endpoint endpoint;
    std::string_view portText;
    // An address has colons of its own, so brackets mark where it ends: "[::1]:1705" gives the
    // host "::1" and the rest ":1705".
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos || !isIPv6(text.substr(1, close - 1))) {
            return std::nullopt;
        }
        endpoint.host = std::string(text.substr(1, close - 1));
        const auto rest = text.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) {
            return std::nullopt;
        }
        portText = rest.empty() ? rest : rest.substr(1);
        if (!rest.empty() && portText.empty()) {
            return std::nullopt;
        }
    } else {
        // Without a colon, substr() takes the whole text as host. An unbracketed "::1" is refused,
        // as its host comes out empty.
        const auto colon = text.find(':');
        const auto host = text.substr(0, colon);
        if (!isHostName(host)) {
            return std::nullopt;
        }
        endpoint.host = std::string(host);
        if (colon != std::string_view::npos) {
            portText = text.substr(colon + 1);
            if (portText.empty()) {
                return std::nullopt;
            }
        }
    }
    // Empty here means that no port was written, since a trailing colon has already returned; the
    // endpoint then keeps its default port.
    if (!portText.empty()) {
        const auto number = port(portText);
        if (!number) {
            return std::nullopt;
        }
        endpoint.port = *number;
    }
    return endpoint;
}

OtherRoomsSettings OtherRoomsSettings::read(const DefaultsStore& defaults) {
    OtherRoomsSettings settings;
    settings.enabled = defaults.boolValue(DefaultsKeys::otherRooms).value_or(false);
    if (const auto value = defaults.value(DefaultsKeys::snapcastServer)) {
        const auto* text = std::get_if<std::string>(&*value);
        // Empty text counts as no server set, not as an unreadable one.
        if (text != nullptr && !text->empty()) {
            settings.server = snapcastEndpointFrom(*text);
            if (!settings.server) {
                settings.unreadableServer = *text;
            }
        }
    }
    if (const auto buffer = wholeNumber(defaults, DefaultsKeys::snapcastBufferMs, 20, 4000)) {
        settings.serverBufferMs = static_cast<std::uint32_t>(*buffer);
    }
    if (const auto stream = wholeNumber(defaults, DefaultsKeys::snapcastStreamPort, 1, 65535)) {
        settings.streamPort = static_cast<std::uint16_t>(*stream);
    }
    if (const auto control = wholeNumber(defaults, DefaultsKeys::snapcastControlPort, 1, 65535)) {
        settings.controlPort = static_cast<std::uint16_t>(*control);
    }
    return settings;
}

} // namespace echomesh
