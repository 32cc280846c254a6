#include "Runtime/OutsideText.h"

#include <cstdint>
#include <cstdio>

namespace echomesh {

namespace {

// The length of the UTF-8 sequence at `at` and its code point; 0 when it is not valid UTF-8
// (overlong, a surrogate, beyond U+10FFFF, cut short or a stray continuation byte).
std::size_t decode(std::string_view text, std::size_t at, char32_t& codePoint) {
    // `at` must lie inside the text, and `codePoint` counts only when the result is not 0. For E2
    // 82 AC the lead gives 2, the next byte makes it 0x82 and the last 0x20AC, with length 3.
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        // The smallest code point that needs this length. C0 AF would decode to 0x2F, which is
        // below 0x80, and is refused as overlong.
        minimum = 0x80;
        codePoint = lead & 0x1FU;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0FU;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07U;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t index = 1; index < length; ++index) {
        const auto next = static_cast<unsigned char>(text[at + index]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3FU);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < minimum || codePoint > 0x10FFFF || surrogate ? 0 : length;
}

// Covers the control characters with DEL and the range up to U+009F, the line and paragraph
// separators, and the marks that change text direction.
bool mustEscape(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 ||
           codePoint == 0x2029 || (codePoint >= 0x200E && codePoint <= 0x200F) ||
           (codePoint >= 0x202A && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
}

std::string escaped(char32_t codePoint) {
    switch (codePoint) {
    case U'\n':
        return "\\n";
    case U'\t':
        return "\\t";
    case U'\r':
        return "\\r";
    default:
        break;
    }
    char text[16];
    std::snprintf(text, sizeof text, codePoint < 0x80 ? "\\x%02X" : "\\u{%04X}",
                  static_cast<unsigned>(codePoint));
    return text;
}

} // namespace

std::string terminalSafe(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t codePoint = 0;
        const auto length = decode(text, at, codePoint);
        if (length == 0) {
            char byte[8];
            // A plain char may be signed; without the inner cast 0xFF could print as FFFFFFFF.
            std::snprintf(byte, sizeof byte, "\\x%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(text[at])));
            safe += byte;
            ++at;
            continue;
        }
        // Doubling the backslash keeps a name that contains a literal \n apart from one with an
        // escaped line break.
        if (codePoint == U'\\') {
            safe += "\\\\";
        } else if (mustEscape(codePoint)) {
            safe += escaped(codePoint);
        } else {
            safe.append(text.substr(at, length));
        }
        at += length;
    }
    return safe;
}

std::string displayLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t codePoint = 0;
        const auto length = decode(text, at, codePoint);
        if (length == 0) {
            line += "\uFFFD";
            ++at;
            continue;
        }
        // Each such character becomes its own space, so a CR LF pair leaves two.
        if (mustEscape(codePoint)) {
            line += ' ';
        } else {
            line.append(text.substr(at, length));
        }
        at += length;
    }
    return line;
}

std::string isolatedLine(std::string_view text) {
    // The isolate pair keeps a right-to-left name from reordering the text around it.
    // `displayLine` turns isolate characters inside the text into spaces, so it cannot close the
    // pair early.
    return "\u2068" + displayLine(text) + "\u2069";
}

// Counts code points, not bytes: a letter followed by a combining accent counts as two. Empty text
// gives 0, not none.
std::optional<std::size_t> plainLineLength(std::string_view text) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++characters) {
        char32_t codePoint = 0;
        const auto length = decode(text, at, codePoint);
        if (length == 0 || mustEscape(codePoint)) {
            return std::nullopt;
        }
        at += length;
    }
    return characters;
}

} // namespace echomesh
