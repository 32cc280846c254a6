#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace echomesh::CustomShortcut {

// The desktop's own keyboard shortcut that runs `echomesh --toggle`, for a desktop without a
// global-shortcuts portal (GNOME 43). GNOME keeps its custom shortcuts in GSettings: a list of
// paths, each of a relocatable settings object with a name, a command and a binding.
inline constexpr std::string_view listSchema = "org.gnome.settings-daemon.plugins.media-keys";
inline constexpr std::string_view listKey = "custom-keybindings";
inline constexpr std::string_view entrySchema =
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
inline constexpr std::string_view entryPath =
    "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/echomesh/";
inline constexpr std::string_view binding = "<Control><Alt>d";

// The strings of a GVariant text of type `as` ("@as []", "['a', \"b\"]"); none where the text
// is not one.
std::optional<std::vector<std::string>> parseStringList(std::string_view text);
// A GVariant text that reads back as exactly `value`.
std::string quoted(std::string_view value);
std::string listText(const std::vector<std::string>& values);
// The command line that runs `program` (a name on the PATH, or a path) with --toggle, as GNOME
// splits it, by the shell's rules: quoted where it holds more than letters, digits and "_.-/".
std::string toggleCommand(std::string_view program);

} // namespace echomesh::CustomShortcut
