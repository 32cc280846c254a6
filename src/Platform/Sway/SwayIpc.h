#pragma once

#include "Views/TrayAnchor.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QString>
#include <functional>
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
    // Calls `reloaded` each time sway has read its configuration again, which drops the window
    // rules the program gave it. Events come on a connection of their own; where sway does
    // not take it, no reload is heard.
    void onReload(std::function<void()> reloaded);

  private:
    SwayIpc(QString path, std::unique_ptr<QLocalSocket> socket);
    std::optional<QJsonDocument> request(quint32 type, const QByteArray& payload);
    void readEvents();

    QString path_;
    std::unique_ptr<QLocalSocket> socket_;
    std::unique_ptr<QLocalSocket> events_;
    QByteArray eventBytes_;
    std::function<void()> reloaded_;
};

} // namespace echomesh
