#pragma once

#include <string>

namespace echomesh {

// A new random (version 4) UUID in its 36-character text form, upper-case.
std::string randomUUIDString();

} // namespace echomesh
