#pragma once

#include "Shell/RemoteControl.h"

#include <string>

namespace echomesh {

// The running program's status for `echomesh --status`: lines for people, or one JSON object
// for scripts ({"sharing", "busy", "selectedOutputs", "mixMembers", "syncOffsetsMs"}, outputs as
// {"uid", "name"}, offsets as {uid: ms}).
std::string statusText(const RemoteControl::Status& status);
std::string statusJson(const RemoteControl::Status& status);

} // namespace echomesh
