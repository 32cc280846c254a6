/*
 * Turns a snapshot of the running program, or the report of a latency measurement, into one string
 * for the command line. Each of the two has a form for people, built line by line from translated
 * phrases, and a JSON form with fixed English keys. The text forms pass names, identifiers and
 * failure messages through terminalSafe, while the JSON forms pass strings through jsonString,
 * which quotes and escapes them. The helpers in the unnamed namespace build fragments from their
 * arguments alone; nothing here keeps state, so the functions can be called in any order.
 */
#include "Shell/StatusText.h"

#include "Models/SnapcastPlayer.h"
#include "Runtime/OutsideText.h"
#include "Runtime/Translation.h"
#include "Views/MeasurementText.h"
#include "Views/NumberText.h"

#include <cmath>
#include <cstdio>

namespace echomesh {

namespace {

// An output with a known name shows as "Kitchen (uid-1)"; a UID missing from the map shows as
// "uid-1 (not connected)".
std::string named(const std::map<std::string, std::string>& names, const std::string& uid) {
    const auto name = names.find(uid);
    // Names and identifiers come from the sound server: nothing in them may reach the
    // terminal as a command or forge a line.
    return name == names.end()
               ? filledIn(translated("StatusText", "%1 (not connected)"), {terminalSafe(uid)})
               : terminalSafe(name->second) + " (" + terminalSafe(uid) + ")";
}

// Continues a label such as "Mix:" that the caller has already written without a space or line
// break. An empty list gives " none" on the label's own line; otherwise the label's line ends and
// each output follows on its own line, indented by two spaces. Either way the result ends with a
// line break, so the next label can follow directly.
std::string listed(const RemoteControl::Status& status, const std::vector<std::string>& uids) {
    if (uids.empty()) {
        return " " + translated("StatusText", "none") + "\n";
    }
    std::string text = "\n";
    for (const auto& uid : uids) {
        text += "  " + named(status.outputNames, uid) + "\n";
    }
    return text;
}

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char character : text) {
        // Plain char may be signed, in which case the bytes of a UTF-8 letter outside ASCII would
        // be negative and pass the test for control characters below.
        const auto byte = static_cast<unsigned char>(character);
        if (character == '"' || character == '\\') {
            quoted += '\\';
            quoted += character;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else {
            // Bytes from 0x20 up go out unchanged, so UTF-8 sequences stay whole.
            quoted += character;
        }
    }
    return quoted + "\"";
}

// The speakers in other rooms that are listed now, by UID.
std::vector<std::string> otherRoomPlayers(const RemoteControl::Status& status) {
    std::vector<std::string> players;
    for (const auto& [uid, name] : status.outputNames) {
        if (isSnapcastPlayer(uid)) {
            players.push_back(uid);
        }
    }
    return players;
}

std::string offsetsText(const RemoteControl::Status& status) {
    if (status.syncOffsets.empty() && status.pendingSyncOffsets.empty()) {
        return "";
    }
    // Every output with an offset, and every member whose offset the mix does not play yet.
    auto shown = status.syncOffsets;
    // insert leaves existing keys alone: an output in both maps shows its value from syncOffsets,
    // and one that is only pending shows its pending value. With {A: 40} set and {A: 60, B: 20}
    // pending, the lines show A at 40 ms and B at 20 ms, both marked as pending.
    shown.insert(status.pendingSyncOffsets.begin(), status.pendingSyncOffsets.end());
    std::string text = translated("StatusText", "Sync offsets:") + "\n";
    for (const auto& [uid, offset] : shown) {
        text += "  " + named(status.outputNames, uid) + ": " +
                filledIn(translated("StatusText", "%1 ms"), {std::to_string(offset)});
        if (status.pendingSyncOffsets.contains(uid)) {
            text += " " + translated("StatusText", "(pending: the mix does not play with it yet)");
        }
        text += "\n";
    }
    return text;
}

std::string jsonOutputs(const RemoteControl::Status& status, const std::vector<std::string>& uids) {
    std::string json = "[";
    for (std::size_t index = 0; index < uids.size(); ++index) {
        // An output that is selected or in the mix may have no entry in outputNames; it stays in
        // the array with a null name, so that scripts still get its UID.
        const auto name = status.outputNames.find(uids[index]);
        json += (index == 0 ? "" : ", ") + std::string("{\"uid\": ") + jsonString(uids[index]) +
                ", \"name\": " +
                (name == status.outputNames.end() ? "null" : jsonString(name->second)) + "}";
    }
    return json + "]";
}

std::string jsonOffsets(const SyncOffsets& offsets) {
    std::string json = "{";
    for (const auto& [uid, offset] : offsets) {
        // A size of 1 means that only the opening brace is there, so this is the first entry and
        // takes no comma. jsonStrings uses the same test with its bracket.
        json += (json.size() == 1 ? "" : ", ") + jsonString(uid) + ": " + std::to_string(offset);
    }
    return json + "}";
}

std::string jsonStrings(const std::vector<std::string>& strings) {
    std::string json = "[";
    for (const auto& text : strings) {
        json += (json.size() == 1 ? "" : ", ") + jsonString(text);
    }
    return json + "]";
}

// The percentage the panel shows, as a number, or null.
std::string jsonPercent(std::optional<float> volume) {
    // Null covers both a volume that is not known and one that truncatedInteger gives no number
    // for. The fraction is cut, not rounded: 0.5 gives 50, and 0.758 gives 75.
    const auto number =
        volume ? truncatedInteger(static_cast<double>(*volume * 100.0F)) : std::nullopt;
    return number.value_or("null");
}

} // namespace

// The volume, the members and the saved mix being played appear only while sharing is on.
// statusJson has no such condition and writes its keys in every state, with null or an empty list
// where there is nothing to tell.
std::string statusText(const RemoteControl::Status& status) {
    std::string text = status.sharing ? translated("StatusText", "Sharing: on")
                                      : translated("StatusText", "Sharing: off");
    if (status.busy) {
        // Busy while sharing with offsets still pending is told as a remake of the mix; any other
        // busy state, such as switching on from off, is told as switching.
        text += " " + (status.sharing && !status.pendingSyncOffsets.empty()
                           ? translated("StatusText", "(making the mix again for new offsets)")
                           : translated("StatusText", "(switching)"));
    }
    text += "\n";
    if (status.sharing) {
        if (!status.playingMix.empty()) {
            text += filledIn(translated("StatusText", "Saved mix: %1"),
                             {terminalSafe(status.playingMix)}) +
                    "\n";
        }
        if (status.mixVolume) {
            text +=
                filledIn(translated("StatusText", "Volume: %1"), {percentText(*status.mixVolume)}) +
                (status.mixMuted ? " " + translated("StatusText", "(muted)") : "") + "\n";
        }
        text += translated("StatusText", "Mix:") + listed(status, status.mixMembers);
    }
    text += translated("StatusText", "Selected outputs:") + listed(status, status.selectedOutputs);
    if (const auto players = otherRoomPlayers(status); !players.empty()) {
        text += translated("StatusText", "Other rooms:") + listed(status, players);
    }
    text += offsetsText(status);
    if (!status.namedMixes.empty()) {
        text += translated("StatusText", "Saved mixes:") + "\n";
        for (const auto& name : status.namedMixes) {
            text += "  " + terminalSafe(name) + "\n";
        }
    }
    return text;
}

std::string statusJson(const RemoteControl::Status& status) {
    // The first literal is made a std::string because two plain literals or char pointers cannot
    // be joined with +; each later piece is appended to that string.
    return std::string("{\"sharing\": ") + (status.sharing ? "true" : "false") +
           ", \"busy\": " + (status.busy ? "true" : "false") +
           ", \"selectedOutputs\": " + jsonOutputs(status, status.selectedOutputs) +
           ", \"mixMembers\": " + jsonOutputs(status, status.mixMembers) +
           ", \"otherRooms\": " + jsonOutputs(status, otherRoomPlayers(status)) +
           ", \"syncOffsetsMs\": " + jsonOffsets(status.syncOffsets) +
           ", \"pendingSyncOffsetsMs\": " + jsonOffsets(status.pendingSyncOffsets) +
           ", \"volumePercent\": " + jsonPercent(status.mixVolume) +
           ", \"muted\": " + (status.mixMuted ? "true" : "false") +
           ", \"savedMixes\": " + jsonStrings(status.namedMixes) + ", \"playingMix\": " +
           (status.playingMix.empty() ? "null" : jsonString(status.playingMix)) + "}\n";
}

std::string measurementText(const MeasurementReport& report) {
    std::string text;
    for (const auto& output : report.outputs) {
        // An output that was not heard has no lateByMs, and a report with a failure counts for all
        // its outputs: in both cases the line says that the offset was kept, even if this output
        // itself was heard.
        const auto kept = !output.lateByMs || report.failure;
        text += named(report.outputNames, output.uid) + ": " +
                terminalSafe(measurementResultText(output)) + "; " +
                filledIn(kept ? translated("StatusText", "offset kept at %1 ms")
                              : translated("StatusText", "offset %1 ms"),
                         {std::to_string(output.offsetMs)}) +
                "\n";
    }
    // The failure comes after the outputs, so what was measured before it still shows.
    if (report.failure) {
        text += terminalSafe(*report.failure) + "\n";
    }
    return text;
}

std::string measurementJson(const MeasurementReport& report) {
    std::string json = "{\"outputs\": [";
    for (std::size_t index = 0; index < report.outputs.size(); ++index) {
        const auto& output = report.outputs[index];
        const auto name = report.outputNames.find(output.uid);
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "%.1f", output.lateByMs.value_or(0));
        // The text is copied out here because the next snprintf writes the confidence into the
        // same buffer. A lateness of 12.34 becomes 12.3; an output that was not heard gets null,
        // and the 0 formatted for it above is dropped.
        const std::string lateBy = output.lateByMs ? numbers : "null";
        std::snprintf(numbers, sizeof numbers, "%.1f", output.confidence);
        json += (index == 0 ? "" : ", ") + std::string("{\"uid\": ") + jsonString(output.uid) +
                ", \"name\": " +
                (name == report.outputNames.end() ? "null" : jsonString(name->second)) +
                ", \"heard\": " + (output.lateByMs ? "true" : "false") +
                ", \"lateByMs\": " + lateBy + ", \"confidence\": " + numbers +
                ", \"offsetMs\": " + std::to_string(output.offsetMs) + "}";
    }
    return json + "], \"failure\": " + (report.failure ? jsonString(*report.failure) : "null") +
           "}\n";
}

} // namespace echomesh
