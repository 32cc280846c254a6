#pragma once

#include "Views/TrayAnchor.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace echomesh {

// sway's IPC socket: commands, and the outputs with the area their bars leave free. Requests
// wait briefly for their answer, which sway gives at once; a sway that does not answer within
// that time counts as gone.
class SwayIpc {
  public:
    // None when SWAYSOCK names no socket that answers.
    static std::unique_ptr<SwayIpc> connect();
    static std::unique_ptr<SwayIpc> connect(const QString& socketPath);

    // Runs a command list; false, with sway's reason in `error`, when any of them failed.
    bool run(const QString& commands, QString* error = nullptr);
    // The active outputs, the focused one first, each with its current workspace's area as the
    // visible frame; empty when sway does not say.
    std::vector<ScreenArea> screenAreas();

  private:
    explicit SwayIpc(std::unique_ptr<QLocalSocket> socket);
    std::optional<QJsonDocument> request(quint32 type, const QByteArray& payload);

    std::unique_ptr<QLocalSocket> socket_;
};

} // namespace echomesh
