/*
 * Checks the text CustomShortcut exchanges with GSettings and the command line it builds for the
 * shortcut. Reading is compared with literal lists, and writing is checked by reading the result
 * back. The two kinds of quoting differ: list text escapes an apostrophe with a backslash, while a
 * shell word has to close its quotes, add an escaped apostrophe and open them again.
 */
#include "Shell/CustomShortcut.h"

#include <gtest/gtest.h>

namespace echomesh {
namespace {

using Strings = std::vector<std::string>;

TEST(CustomShortcut, ReadsTheListsGSettingsWrites) {
    const struct {
        const char* text;
        // Keeps an empty list, which is a valid answer, apart from nullopt, which means the text
        // was refused.
        std::optional<Strings> list;
    } cases[] = {
        {"@as []\n", Strings{}},
        {"[]", Strings{}},
        {"['/a/custom0/']\n", Strings{"/a/custom0/"}},
        {"['/a/', \"/b/\",'/c/' ]", Strings{"/a/", "/b/", "/c/"}},
        {R"(['it\'s', "say \"hi\"", 'back\\slash'])", Strings{"it's", "say \"hi\"", "back\\slash"}},
        // Not a list of strings, or not all of one: nothing is taken from it.
        {"", std::nullopt},
        {"@as", std::nullopt},
        {"['/a/'", std::nullopt},
        {"['/a/' '/b/']", std::nullopt},
        {"['/a/',]", std::nullopt},
        {"[1, 2]", std::nullopt},
        {"['/a/'] trailing", std::nullopt},
        {R"(['\u00e9'])", std::nullopt},
        {"['unterminated]", std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(CustomShortcut::parseStringList(testCase.text), testCase.list) << testCase.text;
    }
}

TEST(CustomShortcut, WritesWhatReadsBackTheSame) {
    // The round trip leaves the exact spelling of a list open; only the values, their order and
    // empty strings have to survive.
    for (const auto& list : {Strings{}, Strings{"/a/"}, Strings{"it's", "a\\b", "\"q\"", ""}}) {
        EXPECT_EQ(CustomShortcut::parseStringList(CustomShortcut::listText(list)), list);
    }
    EXPECT_EQ(CustomShortcut::quoted("echomesh --toggle"), "'echomesh --toggle'");
    EXPECT_EQ(CustomShortcut::quoted("it's \\"), R"('it\'s \\')");
}

TEST(CustomShortcut, TheCommandRunsTheProgramAsNamed) {
    EXPECT_EQ(CustomShortcut::toggleCommand("echomesh"), "echomesh --toggle");
    EXPECT_EQ(CustomShortcut::toggleCommand("/home/u/build-2/echomesh_x.1"),
              "/home/u/build-2/echomesh_x.1 --toggle");
    // Spaces, quotes and what a shell would expand stay the path's own.
    EXPECT_EQ(CustomShortcut::toggleCommand("/tmp/a b/it's $HOME;x"),
              R"('/tmp/a b/it'\''s $HOME;x' --toggle)");
    // A letter outside ASCII gets the path quoted, unlike the letters, digits, slashes, hyphen,
    // underscore and dot above.
    EXPECT_EQ(CustomShortcut::toggleCommand("/tmp/é"), "'/tmp/é' --toggle");
}

} // namespace
} // namespace echomesh
