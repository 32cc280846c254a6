/*
 * Switches start at login by writing or removing one desktop entry file in the user's autostart
 * folder. The file itself is the only state: isEnabled reads it and setEnabled changes it, both
 * through entryPath, while AutostartEntry makes and judges the text.
 */
#include "Platform/Settings/AutostartSetting.h"

#include "Platform/Settings/ProgramFile.h"
#include "Shell/AutostartEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace echomesh {

QString AutostartSetting::entryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart/" +
           QString::fromUtf8(AutostartEntry::fileName);
}

bool AutostartSetting::isEnabled() const {
    QFile entry(entryPath());
    // A missing or unreadable entry counts as off.
    if (!entry.open(QIODevice::ReadOnly)) {
        return false;
    }
    return AutostartEntry::enables(entry.readAll().toStdString());
}

std::optional<QString> AutostartSetting::setEnabled(bool enabled) const {
    const auto path = entryPath();
    if (!enabled) {
        // An entry that is already gone is success, so switching off twice is harmless.
        if (QFile::exists(path) && !QFile::remove(path)) {
            return QCoreApplication::translate("Autostart", "Could not remove %1.").arg(path);
        }
        return std::nullopt;
    }
    const auto program = programForCommands();
    if (!program) {
        return QCoreApplication::translate(
                   "Autostart", "Echomesh cannot start at login: its program file %1 is gone or "
                                "cannot be run. Start Echomesh from where it is installed now and "
                                "try again.")
            .arg(QCoreApplication::applicationFilePath());
    }
    const auto text = AutostartEntry::text(program->toStdString());
    if (!text) {
        return QCoreApplication::translate(
                   "Autostart",
                   "Echomesh cannot start at login: the path of its program, %1, holds "
                   "characters that a login entry cannot carry.")
            .arg(*program);
    }
    // The result is not checked: if the folder cannot be made, opening the file below fails and
    // gives the message.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile entry(path);
    // QSaveFile replaces the entry only at commit, so a failure before that leaves an earlier
    // entry as it was.
    if (!entry.open(QIODevice::WriteOnly) || entry.write(QByteArray::fromStdString(*text)) < 0 ||
        !entry.commit()) {
        return QCoreApplication::translate("Autostart", "Could not write %1: %2")
            .arg(path, entry.errorString());
    }
    return std::nullopt;
}

} // namespace echomesh
