/*
 * Converts between string lists and the GVariant text that GSettings uses, and builds the command
 * line that toggles sharing. parseStringList() walks the text with one index, which skipSpace()
 * and stringAt() advance by reference, and gives a list only when the whole text fits the form.
 * What listText() writes, with quoted() for each element, parses back to the same strings.
 */
#include "Shell/CustomShortcut.h"

namespace echomesh::CustomShortcut {

namespace {

bool isSpace(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

void skipSpace(std::string_view text, std::size_t& index) {
    while (index < text.size() && isSpace(text[index])) {
        ++index;
    }
}

// A quoted string at `index`, in single or double quotes, with backslash escapes of the quote
// and the backslash; none for anything else, escapes GSettings would write as \uXXXX included.
std::optional<std::string> stringAt(std::string_view text, std::size_t& index) {
    if (index >= text.size() || (text[index] != '\'' && text[index] != '"')) {
        return std::nullopt;
    }
    const char quote = text[index++];
    std::string value;
    while (index < text.size()) {
        const char character = text[index++];
        if (character == quote) {
            return value;
        }
        if (character == '\\') {
            if (index >= text.size()) {
                return std::nullopt;
            }
            const char escaped = text[index++];
            // Other escapes are refused, not passed through, so the whole parse fails and no
            // caller gets a list with an altered string in it.
            if (escaped != '\\' && escaped != '\'' && escaped != '"') {
                return std::nullopt;
            }
            value += escaped;
        } else {
            value += character;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<std::string>> parseStringList(std::string_view text) {
    std::size_t index = 0;
    skipSpace(text, index);
    // The type prefix is optional: both "@as []" and "[]" give an empty list.
    if (text.substr(index, 3) == "@as") {
        index += 3;
        skipSpace(text, index);
    }
    // The index moves past the bracket only when there is a character to read, because the size
    // test comes first.
    if (index >= text.size() || text[index++] != '[') {
        return std::nullopt;
    }
    std::vector<std::string> values;
    skipSpace(text, index);
    if (index < text.size() && text[index] == ']') {
        ++index;
    } else {
        // After a comma another string must follow, so "['a',]" is refused, as is "['a' 'b']" for
        // its missing comma.
        while (true) {
            skipSpace(text, index);
            auto value = stringAt(text, index);
            if (!value) {
                return std::nullopt;
            }
            values.push_back(std::move(*value));
            skipSpace(text, index);
            if (index < text.size() && text[index] == ',') {
                ++index;
                continue;
            }
            if (index < text.size() && text[index] == ']') {
                ++index;
                break;
            }
            return std::nullopt;
        }
    }
    // Anything but space after the closing bracket makes the text invalid, even though the list
    // itself was read.
    skipSpace(text, index);
    if (index != text.size()) {
        return std::nullopt;
    }
    return values;
}

std::string quoted(std::string_view value) {
    std::string text = "'";
    for (const char character : value) {
        // Only the enclosing quote and the backslash need escaping; double quotes stand as they
        // are inside single quotes.
        if (character == '\'' || character == '\\') {
            text += '\\';
        }
        text += character;
    }
    return text + "'";
}

std::string listText(const std::vector<std::string>& values) {
    // A bare "[]" has no element from which GVariant could infer the type, so the empty list names
    // it.
    if (values.empty()) {
        return "@as []";
    }
    std::string text = "[";
    for (std::size_t index = 0; index < values.size(); ++index) {
        text += (index == 0 ? "" : ", ") + quoted(values[index]);
    }
    return text + "]";
}

std::string toggleCommand(std::string_view program) {
    // An empty program is not plain: it takes the quoted way and becomes '' so that the shell
    // still sees a first word.
    const bool plain =
        !program.empty() &&
        program.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                  "0123456789_.-/") == std::string_view::npos;
    if (plain) {
        return std::string(program) + " --toggle";
    }
    // Single quotes keep everything but a single quote, which closes, is escaped and reopens.
    std::string command = "'";
    // For example, it's becomes 'it'\''s' before the option is added.
    for (const char character : program) {
        if (character == '\'') {
            command += "'\\''";
        } else {
            command += character;
        }
    }
    return command + "' --toggle";
}

} // namespace echomesh::CustomShortcut
