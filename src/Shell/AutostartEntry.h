#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace echomesh {

// The user's XDG autostart entry that starts Echomesh at login.
struct AutostartEntry {
    static constexpr std::string_view fileName = "com.echomesh.Echomesh.desktop";

    // The entry's text for the program at `executable` (a name found on PATH, or a full path);
    // none where the Exec key cannot hold it.
    static std::optional<std::string> text(std::string_view executable);
    // The program as the Exec key must hold it: quoted where needed, with the desktop entry
    // format's own escapes, so that any path starts exactly that program. None for a path with
    // control characters, which a desktop entry's strings may not carry.
    static std::optional<std::string> execValue(std::string_view executable);
    // Whether an entry with this text starts the program: not when it is hidden or disabled.
    static bool enables(std::string_view entryText);
};

} // namespace echomesh
