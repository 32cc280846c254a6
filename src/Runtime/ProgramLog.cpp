/*
 * Escapes each log line, then writes it to standard error behind a fixed prefix.
 */
#include "Runtime/ProgramLog.h"

#include "Runtime/OutsideText.h"

#include <cstdio>

namespace echomesh {

void logLine(std::string_view line) {
    std::fprintf(stderr, "echomesh: %s\n", terminalSafe(line).c_str());
}

} // namespace echomesh
