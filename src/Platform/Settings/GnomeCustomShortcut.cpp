/*
 * Sets up a GNOME custom shortcut by running the gsettings tool, once for each value read or
 * written. GNOME keeps a list of paths, and each path leads to an entry with a name, a command and
 * a binding. setUp reads the list, fills in the entry at this program's fixed path and then adds
 * that path to the list if it is not there yet. Nothing is cached, so isSetUp shows what the
 * settings hold at that moment.
 */
#include "Platform/Settings/GnomeCustomShortcut.h"

#include "Platform/Settings/ProgramFile.h"
#include "Shell/CustomShortcut.h"
#include "Shell/DesktopNames.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

namespace echomesh {

namespace {

// gsettings answers at once; one that hangs must not hold the program.
constexpr int answerWaitMs = 3000;

// The length is passed along because a string_view need not end in a null character.
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::optional<QString> GnomeCustomShortcut::gsettings(const QStringList& arguments) {
    const auto tool = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (tool.isEmpty()) {
        return std::nullopt;
    }
    QProcess process;
    process.start(tool, arguments);
    // This is also false when the tool could not be started, so that case ends as no answer too.
    if (!process.waitForFinished(answerWaitMs)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while its
        // child still runs.
        process.waitForFinished();
        return std::nullopt;
    }
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool GnomeCustomShortcut::available() const {
    // Other desktops may have GNOME's settings installed, but do not run its shortcuts.
    return desktopsInclude(qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString(), "GNOME") &&
           gsettings({QStringLiteral("list-keys"), fromView(CustomShortcut::entrySchema)})
               .has_value();
}

// None means that the list could not be read, which differs from a list with nothing in it; setUp
// must not write after the former.
std::optional<std::vector<std::string>> GnomeCustomShortcut::paths() {
    const auto list = gsettings({QStringLiteral("get"), fromView(CustomShortcut::listSchema),
                                 fromView(CustomShortcut::listKey)});
    return list ? CustomShortcut::parseStringList(list->toStdString()) : std::nullopt;
}

bool GnomeCustomShortcut::listed(const std::vector<std::string>& paths) {
    return std::find(paths.begin(), paths.end(), CustomShortcut::entryPath) != paths.end();
}

// Looks at the list alone, not at the entry's command or binding; a list that cannot be read
// counts as not set up.
bool GnomeCustomShortcut::isSetUp() const {
    const auto listedPaths = paths();
    return listedPaths && listed(*listedPaths);
}

std::optional<QString> GnomeCustomShortcut::entry(const QString& key, const QString& value) {
    // The entry's schema has no fixed path, so gsettings wants it written as schema:path.
    const auto schema =
        fromView(CustomShortcut::entrySchema) + ':' + fromView(CustomShortcut::entryPath);
    if (!gsettings({QStringLiteral("set"), schema, key,
                    QString::fromStdString(CustomShortcut::quoted(value.toStdString()))})) {
        return QCoreApplication::translate("Shortcut",
                                           "GNOME's settings did not take the shortcut's %1.")
            .arg(key);
    }
    return std::nullopt;
}

std::optional<QString> GnomeCustomShortcut::setUp() const {
    const auto program = programForCommands();
    if (!program) {
        return QCoreApplication::translate(
                   "Shortcut", "The shortcut cannot run Echomesh: its program file %1 is gone or "
                               "cannot be run.")
            .arg(QCoreApplication::applicationFilePath());
    }
    // Read before anything is written: the list is later stored whole, and without its present
    // content the user's other shortcuts would be lost.
    auto listedPaths = paths();
    if (!listedPaths) {
        return QCoreApplication::translate(
            "Shortcut", "GNOME's list of custom shortcuts could not be read; nothing was changed.");
    }
    const auto command =
        QString::fromStdString(CustomShortcut::toggleCommand(program->toStdString()));
    // The entry first: a path in the list without its entry would show as an empty shortcut.
    for (const auto& [key, value] :
         {std::pair{QStringLiteral("name"),
                    QCoreApplication::translate("Shortcut", "Echomesh: switch sharing on or off")},
          std::pair{QStringLiteral("command"), command},
          std::pair{QStringLiteral("binding"), fromView(CustomShortcut::binding)}}) {
        // Stops at the first value refused; the list has not been touched by then.
        if (auto failure = entry(key, value)) {
            return failure;
        }
    }
    // When the path is already listed, the entry has just been refreshed and a second copy of the
    // path is not added.
    if (!listed(*listedPaths)) {
        listedPaths->emplace_back(CustomShortcut::entryPath);
        if (!gsettings({QStringLiteral("set"), fromView(CustomShortcut::listSchema),
                        fromView(CustomShortcut::listKey),
                        QString::fromStdString(CustomShortcut::listText(*listedPaths))})) {
            return QCoreApplication::translate(
                "Shortcut", "GNOME's settings did not take the shortcut into their list.");
        }
    }
    return std::nullopt;
}

} // namespace echomesh
