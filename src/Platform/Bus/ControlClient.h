#pragma once

#include <QString>

namespace echomesh {

// One request of the command line to the running program.
struct ControlRequest {
    enum class Kind { toggle, share, show, status, offset, measure, undoMeasure, volume, mix };
    Kind kind = Kind::status;
    // For `share`.
    bool on = false;
    // For `status` and `measure`.
    bool json = false;
    // For `measure`: the input to listen with; the default input when empty.
    QString input;
    // For `offset`: the output and its offset in ms.
    QString uid;
    unsigned int milliseconds = 0;
    // For `volume`: the mix's volume in percent.
    unsigned int percent = 0;
    // For `mix`: the saved mix's name.
    QString mixName;
};

// Sends the request to the running program over the session bus, prints what there is to
// print, and gives the process's exit status: 0 when done, 1 with a message on standard error
// when no instance runs or the request cannot be done. A measurement is cancelled by SIGINT or
// SIGTERM while it runs, and reports as cancelled.
int runControlRequest(const ControlRequest& request, const QString& serviceName);

} // namespace echomesh
