#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace echomesh {

// Text that comes from outside the program (a device's name, the sound server's message),
// made safe for the place it is shown.

// `text` as it may be printed to a terminal or a report: printable UTF-8 stays as it is;
// control characters, line and paragraph separators, bidirectional controls and bytes that
// are not UTF-8 are written as escapes (\n, \t, \r, \\, \xNN, \u{NNNN}), so that a name can
// neither forge lines nor reach the terminal as a command.
std::string terminalSafe(std::string_view text);

// `text` as one line of the panel: control characters, line and paragraph separators and
// bidirectional controls become spaces, bytes that are not UTF-8 the replacement character, so
// that a name is one line that cannot reorder the text around it.
std::string displayLine(std::string_view text);

// `displayLine(text)` isolated for bidirectional text (FSI … PDI), for a name inside a sentence:
// a right-to-left name leaves the sentence's own order alone.
std::string isolatedLine(std::string_view text);

// How many characters `text` has when it is one plain line as it stands: valid UTF-8 without
// control characters, line or paragraph separators or bidirectional controls; none otherwise.
std::optional<std::size_t> plainLineLength(std::string_view text);

} // namespace echomesh
