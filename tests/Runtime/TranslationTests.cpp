#include "Runtime/Translation.h"

#include <cstring>

#include <gtest/gtest.h>

namespace echomesh {
namespace {

// Answers one text of one context, as a loaded translation does, and leaves the rest alone.
std::string german(const char* context, const char* source, const char*, int count) {
    if (std::strcmp(context, "Panel") == 0 &&
        std::strcmp(source, "%n device(s) ready to share") == 0) {
        return count == 1 ? "%n Gerät bereit zum Teilen" : "%n Geräte bereit zum Teilen";
    }
    return source;
}

class TranslationTest : public ::testing::Test {
  protected:
    void TearDown() override { installTranslator(nullptr); }
};

TEST_F(TranslationTest, WithoutATranslatorEnglishCountsReadRight) {
    const struct {
        int count;
        const char* text;
    } cases[] = {{0, "0 devices ready to share"},
                 {1, "1 device ready to share"},
                 {2, "2 devices ready to share"}};
    for (const auto& expected : cases) {
        EXPECT_EQ(translated("Panel", "%n device(s) ready to share", nullptr, expected.count),
                  expected.text);
    }
    // Without a count, "%n" and "(s)" are the text's own.
    EXPECT_EQ(translated("Panel", "50% (s)"), "50% (s)");
}

TEST_F(TranslationTest, AnInstalledTranslatorGivesTheWordsAndTheCountIsFilledIn) {
    installTranslator(german);
    EXPECT_EQ(translated("Panel", "%n device(s) ready to share", nullptr, 1),
              "1 Gerät bereit zum Teilen");
    EXPECT_EQ(translated("Panel", "%n device(s) ready to share", nullptr, 3),
              "3 Geräte bereit zum Teilen");
    EXPECT_EQ(translated("Panel", "Reset"), "Reset");
}

TEST(FilledIn, ArgumentsGoWhereTheTextPutsThemAndAreNotReadAgain) {
    EXPECT_EQ(filledIn("%1: %2", {"Could not combine the outputs", "refused"}),
              "Could not combine the outputs: refused");
    // A translation may turn the order round.
    EXPECT_EQ(filledIn("%2 \xE2\x80\x94 %1", {"a", "b"}), "b \xE2\x80\x94 a");
    // A device named "%2" stays "%2": an argument is never filled in itself.
    EXPECT_EQ(filledIn("\"%1\" left, %2", {"%2", "x"}), "\"%2\" left, x");
    // A percent sign that is no placeholder, or one without an argument, stays.
    EXPECT_EQ(filledIn("%1% of %3", {"50"}), "50% of %3");
}

} // namespace
} // namespace echomesh
