#pragma once

#include <string_view>

namespace echomesh {

// One line of the program's log on standard error, for what a bug report needs and the user
// need not read (a failure's status number). The line may carry outside text: it is escaped.
void logLine(std::string_view line);

} // namespace echomesh
