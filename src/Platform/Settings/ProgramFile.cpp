#include "Platform/Settings/ProgramFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace echomesh {

std::optional<QString> programForCommands() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // A program moved or deleted since it started has no path a command could start.
    if (!program.exists() || !program.isExecutable()) {
        return std::nullopt;
    }
    const auto self = program.canonicalFilePath();
    const auto onPath = QStandardPaths::findExecutable(QStringLiteral("echomesh"));
    if (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == self) {
        return QStringLiteral("echomesh");
    }
    return self;
}

} // namespace echomesh
