#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace echomesh {

// What a number shows when there is no number to show: not finite, or beyond what the format
// can hold.
inline constexpr const char* noNumber = "\u2014";

// A rate in hertz as kilohertz: whole kilohertz without a decimal point (48000 gives "48"),
// otherwise the shortest decimal text that reads back as the same double (44100 gives
// "44.1"), then the unit, " kHz". A rate that is not finite gives the em dash for the number.
std::string kilohertzText(double hertz);

// `value` truncated toward zero, written as "%lld"; none when it is not finite or does not fit.
std::optional<std::string> truncatedInteger(double value);

// A whole number of percent as the user's language writes it: "50%", in German "50 %".
std::string percentSign(std::string_view number);

// A 32-bit fraction from 0 to 1 as "50%", multiplied in 32-bit arithmetic as the value is held
// (so 0.01 shows 1%) and truncated; the em dash when there is no number.
std::string percentText(float fraction);

// A sync offset as the panel shows it: "180 ms", with a no-break space before the unit; a
// value off the 5 ms grid or out of range shows the offset it stands for.
std::string millisecondsText(double milliseconds);

} // namespace echomesh
