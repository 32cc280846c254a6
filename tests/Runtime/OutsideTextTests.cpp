#include "Runtime/OutsideText.h"

#include <gtest/gtest.h>

namespace echomesh {
namespace {

TEST(TerminalText, KeepsPrintableTextAndEscapesTheRest) {
    struct Case {
        std::string text;
        std::string safe;
    };
    const Case cases[] = {
        {"Speakers <b>&amp;</b> \"HDMI\"", "Speakers <b>&amp;</b> \"HDMI\""},
        {"Kopfhörer – 耳机 🎧", "Kopfhörer – 耳机 🎧"},
        {"two\nlines\r\tx", "two\\nlines\\r\\tx"},
        {"\x1b[31mred\x1b]0;title\x07", "\\x1B[31mred\\x1B]0;title\\x07"},
        {"back\\slash", "back\\\\slash"},
        {"del\x7f c1\xc2\x9b", "del\\x7F c1\\u{009B}"},
        {"bidi \u202eevil\u2066 sep\u2028", "bidi \\u{202E}evil\\u{2066} sep\\u{2028}"},
        // Not UTF-8: a stray continuation, a cut sequence, an overlong slash, a surrogate.
        {"\x80 \xe2\x82 \xc0\xaf \xed\xa0\x80", "\\x80 \\xE2\\x82 \\xC0\\xAF \\xED\\xA0\\x80"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
    };
    for (const auto& [text, safe] : cases) {
        EXPECT_EQ(terminalSafe(text), safe) << text;
    }
}

TEST(DisplayLine, MakesOneLineThatCannotReorderItsSurroundings) {
    struct Case {
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        // Markup is only text to the panel; it stays as it is.
        {"<b>Bold</b> Speaker", "<b>Bold</b> Speaker"},
        {"Kopfhörer – 耳机 🎧", "Kopfhörer – 耳机 🎧"},
        {"two\nlines\r\tx", "two lines  x"},
        {"\x1b[31mred\x07", " [31mred "},
        {"bidi \u202eevil\u2069 sep\u2028end", "bidi  evil  sep end"},
        {"\x80"
         "bad \xc0\xaf",
         "\uFFFD"
         "bad \uFFFD\uFFFD"},
    };
    for (const auto& [text, line] : cases) {
        EXPECT_EQ(displayLine(text), line) << text;
    }
    // A name's own closing isolate cannot end the isolation early.
    EXPECT_EQ(isolatedLine("\u05e8\u05de\u05e7\u05d5\u05dc \u2069x"),
              "\u2068\u05e8\u05de\u05e7\u05d5\u05dc  x\u2069");
}

} // namespace
} // namespace echomesh
