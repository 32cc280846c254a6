/*
 * Checks how numbers become text for the panel: sample rates in kilohertz, fractions as
 * percentages, and the truncation to whole numbers. Values that cannot be shown as a number must
 * turn into a dash or into no text, not into a wrong figure.
 */
#include "Views/NumberText.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace echomesh {
namespace {

TEST(NumberText, KilohertzAreWholeOrTheShortestTextThatReadsBack) {
    // Decimals appear only where they are needed and are not rounded off: 44100.5 keeps all of
    // 44.1005. The dash for an unusable value keeps its unit.
    const std::pair<double, const char*> cases[] = {
        {48000, "48 kHz"},
        {96000, "96 kHz"},
        {192000, "192 kHz"},
        {44100, "44.1 kHz"},
        {88200, "88.2 kHz"},
        {11025, "11.025 kHz"},
        {22050, "22.05 kHz"},
        {0, "0 kHz"},
        {44100.5, "44.1005 kHz"},
        {std::nan(""), "\u2014 kHz"},
        {std::numeric_limits<double>::infinity(), "\u2014 kHz"},
    };
    for (const auto& [hertz, text] : cases) {
        EXPECT_EQ(kilohertzText(hertz), text) << hertz;
    }
}

TEST(NumberText, PercentagesTruncateIn32BitsAndNeverWrap) {
    // The product is cut toward zero, so 0.999 gives 99%, not 100%. Values above 1 and below 0 are
    // not clamped, and the dash has no percent sign.
    const std::pair<float, const char*> cases[] = {
        {0.5F, "50%"},
        {0.005F, "0%"},
        {0.01F, "1%"},
        {0.999F, "99%"},
        {1.0F, "100%"},
        {1.5F, "150%"},
        {-0.2F, "-20%"},
        {std::nanf(""), "\u2014"},
        {std::numeric_limits<float>::infinity(), "\u2014"},
        {1e30F, "\u2014"},
    };
    for (const auto& [fraction, text] : cases) {
        EXPECT_EQ(percentText(fraction), text) << fraction;
    }
    EXPECT_EQ(truncatedInteger(85.9), "85");
    // Cutting toward zero must not leave a minus sign on the 0.
    EXPECT_EQ(truncatedInteger(-0.9), "0");
    // 9.3e18 lies just past the largest signed 64-bit integer, about 9.22e18.
    EXPECT_EQ(truncatedInteger(9.3e18), std::nullopt);
}

} // namespace
} // namespace echomesh
