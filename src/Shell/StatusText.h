#pragma once

#include "Shell/RemoteControl.h"

#include <string>

namespace echomesh {

// The running program's status for `echomesh --status`: lines for people, or one JSON object
// for scripts ({"sharing", "busy", "selectedOutputs", "mixMembers", "syncOffsetsMs"}, outputs as
// {"uid", "name"}, offsets as {uid: ms}).
std::string statusText(const RemoteControl::Status& status);
std::string statusJson(const RemoteControl::Status& status);

// A line per output for people, or one JSON object for scripts: {"outputs": [{"uid", "name",
// "heard", "lateByMs", "confidence", "offsetMs"}], "failure"}.
std::string measurementText(const MeasurementReport& report);
std::string measurementJson(const MeasurementReport& report);

} // namespace echomesh
