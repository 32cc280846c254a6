#pragma once

#include <QString>

namespace echomesh {

// One request of the command line to the running program.
struct ControlRequest {
    enum class Kind { toggle, share, show, status, offset };
    Kind kind = Kind::status;
    // For `share`.
    bool on = false;
    // For `status`.
    bool json = false;
    // For `offset`: the output and its offset in ms.
    QString uid;
    unsigned int milliseconds = 0;
};

// Sends the request to the running program over the session bus, prints what there is to
// print, and gives the process's exit status: 0 when done, 1 with a message on standard error
// when no instance runs or the request cannot be done.
int runControlRequest(const ControlRequest& request, const QString& serviceName);

} // namespace echomesh
