#pragma once

#include <string_view>

namespace echomesh {

// Whether XDG_CURRENT_DESKTOP's list, names separated by colons ("ubuntu:GNOME"), names
// `desktop`.
bool desktopsInclude(std::string_view desktops, std::string_view desktop);

} // namespace echomesh
