#pragma once

#include "Services/AudioHardware.h"
#include "State/AppState.h"
#include "Views/DeviceRowModel.h"

#include <optional>
#include <string>
#include <vector>

namespace echomesh {

// Everything the main panel derives from the state, for the views to bind to.

// The header's status line.
std::string subtitle(const AppState& state);
// The line under "Share Audio".
std::string toggleSubtitle(const AppState& state);

// The switch reads on exactly while a mix is active.
bool shareSwitchIsOn(const AppState& state);
// Usable to switch off a mix, or to switch on two or more connected selected devices, while
// the sound server can be reached; while busy the switch gives way to a progress indicator.
bool shareSwitchEnabled(const AppState& state);

struct DisconnectBannerModel {
    std::string title;        // "\"Headphones\" disconnected"
    std::string primaryLabel; // "Rebuild" or "Reset", by what a rebuild would do
    // Only one operation may run at a time.
    bool primaryEnabled = true;
};
std::optional<DisconnectBannerModel> disconnectBanner(const AppState& state);

// The mix played on without a member that left: the way back, usable once it is back.
struct LeftMemberBannerModel {
    std::string title;    // "\"WH-1000XM4\" left the mix"
    std::string body;     // what happened, and what to do
    std::string addLabel; // "Add WH-1000XM4 back"
    bool addEnabled = false;
};
// While the disconnect banner shows, it asks instead.
std::optional<LeftMemberBannerModel> leftMemberBanner(const AppState& state);

// With no mix, two or more connected selected devices of which some are wireless and some not.
bool showsLatencyHint(const AppState& state);

// A group's raw value with every word capitalised: "Built-In", "Wireless", "Wired".
std::string sectionTitle(Group group);

// The title of the section of speakers in other rooms, after the three groups.
std::string otherRoomsTitle();

struct DeviceSection {
    std::string title;
    std::vector<DeviceRowInputs> rows;
};
// The groups in display order, each with its listed devices in list order, and then the
// speakers in other rooms; a section without devices is left out. Asks the hardware whether
// each device's volume can be set.
std::vector<DeviceSection> deviceSections(const AppState& state, AudioHardware& hardware);

// Element 0 of 'volm' settable, or else element 1; a failing question counts as no.
bool supportsVolume(AudioHardware& hardware, AudioObjectID device);

// The panel's width; its height follows its content.
inline constexpr double panelWidth = 320;

// The list's height: left to the layout until its content was measured, then the content's
// height up to 340.
inline constexpr double maximumListHeight = 340;
std::optional<double> scrollAreaHeight(double measuredContentHeight);
// Where the screen is short, the list gives way first, but not below about two rows.
inline constexpr double minimumListHeight = 120;

} // namespace echomesh
