#pragma once

// Every fixed text of the panel. Where the original names the platform's audio system, these
// name the sound server, which is what Echomesh manages here. A no-break space keeps a last word
// from standing alone on a line.

namespace echomesh::PanelTexts {

inline constexpr const char* title = "Echomesh";
inline constexpr const char* rescanTooltip = "Rescan audio devices";
inline constexpr const char* quitTooltip = "Quit Echomesh";
inline constexpr const char* shareAudio = "Share Audio";

inline constexpr const char* multiOutputActive = "Multi-Output active";
inline constexpr const char* noOutputsFound = "No outputs found";
inline constexpr const char* serverNotReachable = "Sound server not reachable";

inline constexpr const char* selectTwoOrMore = "Select two or more devices below";
inline constexpr const char* selectOneMore = "Select one more device to share";

inline constexpr const char* errorTitle = "Error";
inline constexpr const char* disconnectBody =
    "Rebuild with remaining devices or reset to original output.";
inline constexpr const char* rebuild = "Rebuild";
inline constexpr const char* reset = "Reset";
inline constexpr const char* dismiss = "Dismiss";
inline constexpr const char* syncNoteTitle = "Sync note";
inline constexpr const char* syncNoteBody =
    "Bluetooth outputs typically lag wired by 30\u2013250\u00a0ms.";

inline constexpr const char* footer = "Listens for sound server device changes automatically.";
inline constexpr const char* support = "Support";
inline constexpr const char* supportTooltip = "Support Echomesh on Ko-fi";

inline constexpr const char* welcomeTitle = "Allow Echomesh to manage audio devices?";
inline constexpr const char* welcomeBody =
    "Echomesh creates and configures sound server aggregate devices so you can play sound on "
    "two or more outputs at once. Your audio data is not\u00a0recorded.";
inline constexpr const char* allow = "Allow";
inline constexpr const char* welcomeFootnote =
    "Sound server device management requires no special system permissions.";

} // namespace echomesh::PanelTexts
