#include "Views/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace echomesh {

std::string kilohertzText(double hertz) {
    const double kilohertz = hertz / 1000;
    if (!std::isfinite(kilohertz)) {
        return std::string(noNumber) + " kHz";
    }
    char text[64];
    if (kilohertz == std::trunc(kilohertz)) {
        std::snprintf(text, sizeof text, "%.0f", kilohertz);
        return std::string(text) + " kHz";
    }
    const auto written = std::to_chars(text, text + sizeof text, kilohertz);
    return std::string(text, written.ptr) + " kHz";
}

std::optional<std::string> truncatedInteger(double value) {
    // Every double below 2^63 in size truncates into a long long.
    if (!std::isfinite(value) || std::fabs(value) >= 9223372036854775808.0) {
        return std::nullopt;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

std::string countText(std::size_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::string percentText(float fraction) {
    const auto number = truncatedInteger(static_cast<double>(fraction * 100.0F));
    return number ? *number + "%" : std::string(noNumber);
}

} // namespace echomesh
