/*
 * Writes the text of a desktop entry that starts a program at login, and reads such a text back to
 * tell whether it still does. text() gets its Exec value from execValue() and yields nothing when
 * that refuses the path. The escaping there has a fixed order: percent signs are doubled, then the
 * argument is quoted, then every backslash is doubled, those added by the quoting included.
 * enables() parses line by line and accepts entries that text() did not write.
 */
#include "Shell/AutostartEntry.h"

#include "Runtime/Translation.h"

#include <algorithm>
#include <sstream>

namespace echomesh {

namespace {

bool needsQuoting(std::string_view argument) {
    return argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`=%") != std::string_view::npos;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

std::optional<std::string> AutostartEntry::execValue(std::string_view executable) {
    if (executable.empty()) {
        return std::nullopt;
    }
    for (const char character : executable) {
        // Plain char may be signed; without the cast, the bytes of a UTF-8 path would be negative,
        // fall below 0x20 and be refused.
        const auto byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte == 0x7F) {
            return std::nullopt;
        }
    }
    std::string argument;
    for (const char character : executable) {
        // A field code starts with a percent sign; a literal one is doubled.
        if (character == '%') {
            argument += "%%";
        } else {
            argument += character;
        }
    }
    if (needsQuoting(executable)) {
        std::string quoted = "\"";
        for (const char character : argument) {
            if (character == '"' || character == '`' || character == '$' || character == '\\') {
                quoted += '\\';
            }
            quoted += character;
        }
        argument = quoted + "\"";
    }
    // The format's string escapes come on top of the quoting.
    std::string value;
    // For example, a$b becomes "a\$b" by the quoting and "a\\$b" here; a single backslash in the
    // path ends up as four.
    for (const char character : argument) {
        if (character == '\\') {
            value += "\\\\";
        } else {
            value += character;
        }
    }
    return value;
}

std::optional<std::string> AutostartEntry::text(std::string_view executable) {
    const auto exec = execValue(executable);
    if (!exec) {
        return std::nullopt;
    }
    // The comment the session's settings show beside the entry, in the user's language; a
    // line break in a translation would end the key early.
    auto comment = translated("DesktopEntry", "Play sound on two or more outputs at once");
    std::replace(comment.begin(), comment.end(), '\n', ' ');
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Echomesh\n"
           "Comment=" +
           comment +
           "\n"
           "Exec=" +
           *exec +
           "\n"
           "Icon=com.echomesh.Echomesh\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEntry::enables(std::string_view entryText) {
    std::istringstream lines{std::string(entryText)};
    std::string line;
    bool inEntry = false;
    bool enabled = true;
    while (std::getline(lines, line)) {
        const auto content = trimmed(line);
        // Keys count only under the [Desktop Entry] header, so a Hidden=true in another group
        // changes nothing.
        if (content.starts_with('[')) {
            inEntry = content == "[Desktop Entry]";
            continue;
        }
        const auto equals = content.find('=');
        if (!inEntry || equals == std::string::npos) {
            continue;
        }
        const auto key = trimmed(std::string_view(content).substr(0, equals));
        const auto value = trimmed(std::string_view(content).substr(equals + 1));
        // One disabling key is enough, and no later line switches the entry on again. The values
        // are compared with their case. A text with neither key, even an empty one, counts as
        // enabled.
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false")) {
            enabled = false;
        }
    }
    return enabled;
}

} // namespace echomesh
