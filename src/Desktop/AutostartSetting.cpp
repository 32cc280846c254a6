/*
 * Switches start at login by the presence and content of one entry in the user's autostart folder.
 * Nothing is cached: reading the state opens the file afresh, so changes made elsewhere are seen.
 * Switching on rewrites the entry with the program's current location, and switching off deletes
 * it.
 */
#include "Desktop/AutostartSetting.h"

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
    if (!entry.open(QIODevice::ReadOnly)) {
        return false;
    }
    return AutostartEntry::enables(entry.readAll().toStdString());
}

// The bare name serves when the search path leads to this very binary, links resolved. If another
// copy is found first, or none, the full path is used.
QString AutostartSetting::executable() {
    const auto self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const auto onPath = QStandardPaths::findExecutable(QStringLiteral("echomesh"));
    if (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == self) {
        return QStringLiteral("echomesh");
    }
    return self;
}

std::optional<QString> AutostartSetting::setEnabled(bool enabled) const {
    const auto path = entryPath();
    if (!enabled) {
        // An entry already gone counts as switched off, not as a failure.
        if (QFile::exists(path) && !QFile::remove(path)) {
            return QStringLiteral("Could not remove %1.").arg(path);
        }
        return std::nullopt;
    }
    QDir().mkpath(QFileInfo(path).path());
    // Writes beside the target and replaces it at commit, so a failed write leaves an earlier
    // entry whole.
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly) ||
        entry.write(QByteArray::fromStdString(AutostartEntry::text(executable().toStdString()))) <
            0 ||
        !entry.commit()) {
        return QStringLiteral("Could not write %1: %2").arg(path, entry.errorString());
    }
    return std::nullopt;
}

} // namespace echomesh
