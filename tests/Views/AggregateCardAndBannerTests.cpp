/*
 * Checks the texts, chips and colours that the views show for a mix, a banner and a measurement.
 * The functions under test turn plain values into strings or looks, so no window or sound server
 * is needed. Most cases are tables of input and expected result, and the rows at the edges fix
 * what happens to values that are absent or cannot be used.
 */
#include "Views/AggregateCardModel.h"
#include "Views/BannerStyle.h"
#include "Views/MeasurementText.h"

#include <cmath>

#include <gmock/gmock.h>

namespace echomesh {
namespace {

// The name is made from the uid and differs from it, so a mix-up of the two would show.
AudioDevice device(AudioObjectID id, const std::string& uid, TransportType transport) {
    return AudioDevice{id, uid, "Name " + uid, transport, 48000, std::nullopt, {}};
}

TEST(AggregateCard, MembersChipsAndTheDetailLine) {
    const std::vector<AudioDevice> devices{device(1, "c", TransportType::usb),
                                           device(2, "a", TransportType::builtIn),
                                           device(3, "other", TransportType::hdmi)};
    // Member "b" has no device in the list and "other" is no member, so two chips remain. They
    // come as "a", "c" although the devices list "c" first, and the clock "c" marks the second.
    const AggregateState mix{{"a", "b", "c"}, "c", 44100, "a", 9, {}};

    const auto chips = deviceChips(mix, devices);
    ASSERT_EQ(chips.size(), 2U);
    EXPECT_EQ(chips[0].device.uid, "a");
    EXPECT_FALSE(chips[0].isPrimary);
    EXPECT_EQ(chips[1].device.uid, "c");
    EXPECT_TRUE(chips[1].isPrimary);
    EXPECT_EQ(aggDevices(mix, devices).size(), 2U);

    // A clock that is not among the shown members marks no chip.
    const AggregateState gone{{"a", "c"}, "b", 48000, "", 9, {}};
    for (const auto& chip : deviceChips(gone, devices)) {
        EXPECT_FALSE(chip.isPrimary);
    }

    struct Line {
        std::size_t count;
        double rate;
        double latency;
        const char* text;
    };
    const Line lines[] = {
        {2, 48000, 11.67, "2 devices \u00b7 48 kHz \u00b7 ~12\u00a0ms"},
        {2, 44100, 11.67, "2 devices \u00b7 44.1 kHz \u00b7 ~12\u00a0ms"},
        // One member left listed; a latency that cannot be read is left out.
        {1, 48000, 0, "1 device \u00b7 48 kHz"},
        {3, 96000, std::nan(""), "3 devices \u00b7 96 kHz"},
        {3, 96000, -4, "3 devices \u00b7 96 kHz"},
    };
    for (const auto& [count, rate, latency, text] : lines) {
        EXPECT_EQ(aggregateDetailLine(count, rate, latency), text);
    }
}

TEST(Banner, ToneColoursAndButtonLooks) {
    struct Tone {
        BannerTone tone;
        Color base;
        double bg, stroke;
        Color title;
    };
    const Tone tones[] = {
        {BannerTone::info, {0, 0.478, 1.0, 1}, 0.08, 0.18, {0, 0.314, 0.722, 1}},
        {BannerTone::success, {0.098, 0.639, 0.165, 1}, 0.08, 0.18, {0.075, 0.467, 0.165, 1}},
        {BannerTone::warn, {0.788, 0.478, 0.075, 1}, 0.10, 0.22, {0.541, 0.322, 0.031, 1}},
        {BannerTone::error, {0.788, 0.239, 0.169, 1}, 0.08, 0.22, {0.604, 0.169, 0.114, 1}},
    };
    for (const auto& [tone, base, bg, stroke, title] : tones) {
        // Background and stroke are the base colour at two opacities, while the title has a darker
        // colour of its own.
        EXPECT_EQ(colors(tone),
                  (BannerColors{base.withOpacity(bg), base.withOpacity(stroke), title}));
    }

    const auto warnTitle = colors(BannerTone::warn).titleColor;
    const auto primary = bannerButtonLook(true, warnTitle, false);
    EXPECT_EQ(primary.background, warnTitle);
    EXPECT_EQ(primary.text, white);
    // The same title colour is passed as for the primary button, yet the secondary look is built
    // from black alone.
    const auto secondary = bannerButtonLook(false, warnTitle, true);
    EXPECT_EQ(secondary.background, black.withOpacity(0.06));
    EXPECT_EQ(secondary.text, black.withOpacity(0.78));
    EXPECT_EQ(secondary.opacity, 0.8);

    const auto enabled = primaryButtonLook(false, true);
    EXPECT_EQ(enabled.background, PrimaryButtonLook::Fill::standardBlue);
    EXPECT_TRUE(enabled.whiteText);
    EXPECT_EQ(enabled.shadowOpacity, 0.1);
    EXPECT_EQ(enabled.opacity, 0.9);
    // Only the first argument differs from the case above. With it set, the opacity is 1.0 instead
    // of 0.9 although the second argument is still true.
    const auto disabled = primaryButtonLook(true, true);
    EXPECT_EQ(disabled.background, PrimaryButtonLook::Fill::secondaryLabel);
    EXPECT_EQ(disabled.backgroundOpacity, 0.1);
    EXPECT_FALSE(disabled.whiteText);
    EXPECT_EQ(disabled.textOpacity, 0.5);
    EXPECT_EQ(disabled.shadowOpacity, 0);
    EXPECT_EQ(disabled.opacity, 1.0);
}

TEST(AggregateCard, MeasurementTexts) {
    const OffsetMeasurement::Progress second{"usb", 1, 3, 2, 3};
    // The text takes the name passed in, with its angle brackets unchanged, and not the uid "usb".
    // Index 1 counts from zero, hence output 2.
    EXPECT_EQ(measurementStatusText(second, "USB <b>DAC</b>"),
              "Listening with the microphone: USB <b>DAC</b> plays (output 2 of 3)");
    // One output of three steps is done and two steps of the next: (1 * 3 + 2) / (3 * 3) = 5/9.
    EXPECT_DOUBLE_EQ(measurementFraction(second), 5.0 / 9.0);
    EXPECT_DOUBLE_EQ(measurementFraction({"a", 0, 2, 0, 3}), 0);
    // With no outputs the total is 0, and the result must be 0 rather than a division by zero.
    EXPECT_DOUBLE_EQ(measurementFraction({"a", 0, 0, 0, 3}), 0);
    EXPECT_EQ(measurementHintText(true), "Music is paused until the measurement ends.");
    EXPECT_EQ(measurementHintText(false), "A quiet room measures best.");

    // The delay is the second value, rounded: 183.4 gives 183 and 41.6 gives 42, not the 185 and
    // 40 at the end of those rows. A third value of 25 still reads as sure and 12 as likely, so
    // the limit lies between them. Without a delay the row counts as not heard.
    const std::vector<std::pair<OutputMeasurement, std::string>> results{
        {{"a", 0.0, 400, 0}, "Sounds first (sure)"},
        {{"b", 183.4, 25, 185}, "183\u00a0ms after the first (sure)"},
        {{"c", 41.6, 12, 40}, "42\u00a0ms after the first (likely)"},
        {{"d", std::nullopt, 0, 75},
         "Not heard: bring the microphone closer, or turn this output up"},
    };
    for (const auto& [measured, text] : results) {
        // The uid names the failing row in the test output.
        EXPECT_EQ(measurementResultText(measured), text) << measured.uid;
    }
}

} // namespace
} // namespace echomesh
