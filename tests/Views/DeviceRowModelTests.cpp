/*
 * Checks what a single device row shows, from plain values and without hardware or app state.
 * Tables of cases go through the symbol for each transport, the highlight and its pill, and the
 * texts for sample rate and battery. The volume checks at the end cover the speaker symbol and the
 * condition for showing a volume line.
 */
#include "Views/DeviceRowModel.h"
#include "Views/Symbols.h"

#include <cmath>

#include <gtest/gtest.h>

namespace echomesh {
namespace {

TEST(DeviceRow, TransportSymbols) {
    const std::pair<TransportType, const char*> cases[] = {
        {TransportType::builtIn, "laptopcomputer"},  {TransportType::bluetooth, "headphones"},
        {TransportType::bluetoothLE, "headphones"},  {TransportType::usb, "hifispeaker"},
        {TransportType::thunderbolt, "display"},     {TransportType::hdmi, "display"},
        {TransportType::displayPort, "display"},     {TransportType::airPlay, "airplayaudio"},
        {TransportType::pci, "speaker.wave.2"},      {TransportType::firewire, "speaker.wave.2"},
        {TransportType::virtual_, "speaker.wave.2"}, {TransportType::aggregate, "speaker.wave.2"},
        {TransportType::unknown, "speaker.wave.2"},
    };
    // A transport type added to allTransportTypes fails here until the table has a row for it.
    ASSERT_EQ(std::size(cases), allTransportTypes.size());
    for (const auto& [transport, symbol] : cases) {
        EXPECT_EQ(transportSymbol(transport), symbol) << transportLabel(transport);
    }
}

TEST(DeviceRow, HighlightAndPills) {
    struct Case {
        bool selected, isDefault, isInMix;
        bool highlighted;
        const char* pill;
    };
    // Any one of the three flags highlights the row, but being selected brings no pill. When a
    // device is both the default and in the mix, "IN MIX" wins.
    const Case cases[] = {
        {false, false, false, false, nullptr}, {true, false, false, true, nullptr},
        {false, true, false, true, "DEFAULT"}, {false, false, true, true, "IN MIX"},
        {false, true, true, true, "IN MIX"},   {true, true, false, true, "DEFAULT"},
    };
    for (const auto& testCase : cases) {
        DeviceRowInputs row;
        row.selected = testCase.selected;
        row.isDefault = testCase.isDefault;
        row.isInMix = testCase.isInMix;
        EXPECT_EQ(isHighlighted(row), testCase.highlighted);
        const auto pill = pillFor(row);
        // A missing pill is written as "none" on both sides, so one comparison covers both its
        // presence and its label, and no string is built from a null pointer.
        EXPECT_EQ(pill ? pill->shownLabel() : std::string("none"),
                  testCase.pill ? testCase.pill : "none");
    }
}

TEST(DeviceRow, DetailAndVolumeTexts) {
    EXPECT_EQ(formattedSampleRate(44100), "44.1 kHz");
    EXPECT_EQ(formattedSampleRate(48000), "48 kHz");
    // A rate that is zero, negative or not a number gives no text at all, whereas kilohertzText
    // itself would write "0 kHz" for zero.
    for (const double none : {0.0, -48000.0, std::nan("")}) {
        EXPECT_EQ(formattedSampleRate(none), std::nullopt) << none;
    }

    struct Battery {
        std::optional<float> level;
        const char* text;
        bool low;
    };
    // Levels are cut, not rounded: 85.9 shows 85%. Low means below 20, so 19.9 is low and 20.0 is
    // not. A level that cannot be shown as a number becomes a dash and does not count as low.
    const Battery batteries[] = {
        {85.9F, "85%", false},
        {19.9F, "19%", true},
        {20.0F, "20%", false},
        {0.0F, "0%", true},
        {std::nanf(""), "\u2014", false},
        {1e30F, "\u2014", false},
    };
    for (const auto& [level, text, low] : batteries) {
        const auto shown = batteryText(level);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text, text) << *level;
        EXPECT_EQ(shown->low, low) << *level;
    }
    // No level at all gives no text, which differs from the dash for an unusable one.
    EXPECT_EQ(batteryText(std::nullopt), std::nullopt);

    // The symbol changes where the percentage does: percentText shows 0% for 0.005 and 1% for
    // 0.01.
    EXPECT_EQ(speakerSymbol(0.005F), "speaker.slash");
    EXPECT_EQ(speakerSymbol(0.01F), "speaker.fill");
    DeviceRowInputs row;
    // Being in the mix is not enough for a volume line; the device must support volume too.
    row.isInMix = true;
    EXPECT_FALSE(showsVolumeLine(row));
    row.supportsVolume = true;
    EXPECT_TRUE(showsVolumeLine(row));
}

} // namespace
} // namespace echomesh
