#pragma once

#include <QString>
#include <optional>

namespace echomesh {

// This program as a command the desktop runs later (at login, at a key): the name alone when
// PATH finds this very program, so that the command survives updates; otherwise its full path.
// None when the program's file is gone or cannot be run.
std::optional<QString> programForCommands();

} // namespace echomesh
