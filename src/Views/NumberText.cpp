/*
 * Writes numbers as display text in two steps: the digits are formatted first, then a translated
 * pattern adds the unit. A value that cannot be written becomes noNumber, or an empty optional
 * where the caller is to choose the replacement.
 */
#include "Views/NumberText.h"

#include "Models/SyncOffset.h"
#include "Runtime/Translation.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace echomesh {

namespace {

std::string kilohertzNumber(double kilohertz) {
    if (!std::isfinite(kilohertz)) {
        return noNumber;
    }
    char text[64];
    // Whole values take their own path because the shortest form may use an exponent: to_chars can
    // write 100000 as "1e+05".
    if (kilohertz == std::trunc(kilohertz)) {
        std::snprintf(text, sizeof text, "%.0f", kilohertz);
        return text;
    }
    // to_chars ignores the locale and writes no terminator, so the string ends at the returned
    // pointer and the separator is exchanged by hand.
    const auto written = std::to_chars(text, text + sizeof text, kilohertz);
    std::string number(text, written.ptr);
    // The one mark in such a number; German writes "44,1".
    if (const auto point = number.find('.'); point != std::string::npos) {
        number.replace(point, 1, translated("Units", ".", "the decimal separator"));
    }
    return number;
}

} // namespace

std::string kilohertzText(double hertz) {
    return filledIn(translated("Units", "%1 kHz"), {kilohertzNumber(hertz / 1000)});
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

std::string percentSign(std::string_view number) {
    return filledIn(translated("Units", "%1%"), {number});
}

std::string millisecondsText(double milliseconds) {
    return filledIn(translated("NumberText", "%1\u00a0ms"),
                    {std::to_string(syncOffsetFrom(milliseconds))});
}

std::string percentText(float fraction) {
    // The product is taken before widening: 0.01F widened first would give about 0.99999998 and
    // truncate to 0.
    const auto number = truncatedInteger(static_cast<double>(fraction * 100.0F));
    return number ? percentSign(*number) : std::string(noNumber);
}

} // namespace echomesh
