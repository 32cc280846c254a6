/*
 * Searches a colon-separated list by comparing whole entries, case included, so "GNOME" is found
 * in "ubuntu:GNOME" but not in "GNOME-Classic".
 */
#include "Shell/DesktopNames.h"

namespace echomesh {

bool desktopsInclude(std::string_view desktops, std::string_view desktop) {
    while (!desktops.empty()) {
        const auto end = desktops.find(':');
        if (desktops.substr(0, end) == desktop) {
            return true;
        }
        desktops = end == std::string_view::npos ? std::string_view{} : desktops.substr(end + 1);
    }
    return false;
}

} // namespace echomesh
