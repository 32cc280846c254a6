#pragma once

#include <string>
#include <string_view>

namespace echomesh {

// `text` as it may be printed to a terminal or a report: printable UTF-8 stays as it is;
// control characters, line and paragraph separators, bidirectional controls and bytes that
// are not UTF-8 are written as escapes (\n, \t, \r, \\, \xNN, \u{NNNN}), so that a name can
// neither forge lines nor reach the terminal as a command.
std::string terminalSafe(std::string_view text);

} // namespace echomesh
