// echomesh: the tray program. Plays the system's sound on two or more outputs at once.

#include "App/CommandLine.h"
#include "App/EchomeshApp.h"
#include "Panel/Translation.h"
#include "Platform/Bus/ControlService.h"
#include "Platform/Loop/UnixSignals.h"
#include "Runtime/ProgramLog.h"
#include "Runtime/Translation.h"
#include "Shell/PanelMode.h"
#include "Shell/RemoteControl.h"

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>

Q_IMPORT_QML_PLUGIN(EchomeshPlugin)

namespace {

// The one program object, for the last chance to give the audio setup back when something
// (the X server going away, say) ends the process through exit().
echomesh::EchomeshApp* runningProgram = nullptr;

void terminateAtExit() {
    if (runningProgram != nullptr) {
        runningProgram->applicationWillTerminate();
    }
}

// Why there is no desktop to show the tray on, if there is none: Qt would abort instead.
std::optional<QString> displayProblem() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return std::nullopt;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return QString::fromStdString(echomesh::translated(
            "CommandLine",
            "there is no desktop session here (neither DISPLAY nor WAYLAND_DISPLAY is set)."));
    }
    auto* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reachable) {
        return std::nullopt;
    }
    return QString::fromStdString(
        echomesh::translated("CommandLine", "cannot reach the X display named by DISPLAY."));
}

// What the session offers the panel, from the environment.
echomesh::PanelModeChoice choosePanelMode() {
    echomesh::PanelSession session;
    session.wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    session.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    session.qtPlatform = qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
    session.desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString();
    session.swaySocket = !qEnvironmentVariableIsEmpty("SWAYSOCK");
    session.requested = qEnvironmentVariable("ECHOMESH_PANEL").trimmed().toLower().toStdString();
    return echomesh::PanelModeChoice::choose(session);
}

// The tray program itself, once the command line asked for nothing else.
int runTrayProgram(int argc, char** argv, echomesh::CommandLine& commandLine,
                   echomesh::Translation& translation) {
    if (const auto problem = displayProblem()) {
        echomesh::printError(*problem);
        return EXIT_FAILURE;
    }
    // How the panel shows is settled before Qt picks its platform: one mode runs on XWayland.
    const auto panelMode = choosePanelMode();
    if (panelMode.needsX11Platform()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // Nothing in the panel takes typed text: an input method would only load its plugins, and
    // on a Wayland session without a keyboard Qt 6.4 crashes while the panel loads with one.
    if (qEnvironmentVariableIsEmpty("QT_IM_MODULE")) {
        qputenv("QT_IM_MODULE", "none");
    }
    QApplication application(argc, argv);
    translation.install(application);
    QApplication::setApplicationName(QStringLiteral("Echomesh"));
    QApplication::setApplicationVersion(QStringLiteral(ECHOMESH_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.echomesh.Echomesh"));
    commandLine.process(application);

    echomesh::EchomeshOptions options;
    options.demo = commandLine.demo();
    options.panelMode = panelMode.mode;
    // Where there was a choice, or a wish, say what became of it.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("ECHOMESH_PANEL")) {
        echomesh::logLine(panelMode.explanation);
    }

    echomesh::ControlService service(commandLine.serviceName());
    const auto claim = service.claim();
    if (claim == echomesh::ControlService::Claim::another) {
        return EXIT_SUCCESS;
    }

    echomesh::EchomeshApp echomesh(options);
    runningProgram = &echomesh;
    std::atexit(terminateAtExit);

    echomesh::UnixSignals unixSignals({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&unixSignals, &echomesh::UnixSignals::received, &application,
                     &QCoreApplication::quit);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &application,
                     &QCoreApplication::quit);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &echomesh,
                     &echomesh::EchomeshApp::applicationWillTerminate);
    echomesh.applicationDidFinishLaunching(claim == echomesh::ControlService::Claim::only);
    echomesh::RemoteControl remoteControl(echomesh.appState(), echomesh.measurement(),
                                          echomesh.delegate());
    service.attach(remoteControl);
    const int exitStatus = QApplication::exec();
    runningProgram = nullptr;
    return exitStatus;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything is said: --help and the errors are in the user's language too.
    echomesh::Translation translation;
    echomesh::CommandLine commandLine;
    if (const auto done = commandLine.handle(argc, argv, translation)) {
        return *done;
    }
    return runTrayProgram(argc, argv, commandLine, translation);
}
