// echomesh: the tray program. Plays the system's sound on two or more outputs at once.

#include "App/EchomeshApp.h"
#include "Panel/Translation.h"
#include "Platform/ControlClient.h"
#include "Platform/ControlService.h"
#include "Platform/UnixSignals.h"
#include "Runtime/ProgramLog.h"
#include "Runtime/Translation.h"
#include "Shell/PanelMode.h"
#include "Shell/RemoteControl.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QtQml/qqmlextensionplugin.h>
#include <csignal>
#include <cstdio>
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

// A text of the command line in the user's language.
QString commandLineText(const std::string& text) {
    return QString::fromStdString(text);
}

void printError(const QString& message) {
    std::fprintf(stderr, "echomesh: %s\n", qPrintable(message));
}

// Why there is no desktop to show the tray on, if there is none: Qt would abort instead.
std::optional<QString> displayProblem() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return std::nullopt;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return commandLineText(echomesh::translated(
            "CommandLine",
            "there is no desktop session here (neither DISPLAY nor WAYLAND_DISPLAY is set)."));
    }
    auto* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reachable) {
        return std::nullopt;
    }
    return commandLineText(
        echomesh::translated("CommandLine", "cannot reach the X display named by DISPLAY."));
}

// What the session offers the panel, from the environment.
echomesh::PanelModeChoice choosePanelMode() {
    echomesh::PanelSession session;
    session.wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    session.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    session.qtPlatform = qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
    session.swaySocket = !qEnvironmentVariableIsEmpty("SWAYSOCK");
    session.requested = qEnvironmentVariable("ECHOMESH_PANEL").trimmed().toLower().toStdString();
    return echomesh::PanelModeChoice::choose(session);
}

} // namespace

int main(int argc, char** argv) {
    // Before anything is said: --help and the errors below are in the user's language too.
    echomesh::Translation translation;
    QCommandLineParser parser;
    parser.setApplicationDescription(commandLineText(echomesh::translated(
        "CommandLine", "Plays the system's sound on two or more outputs at once. Tick the outputs "
                       "in the panel of its tray icon and switch \"Share Audio\" on; "
                       "Control+Alt+D switches sharing on and off.")));
    // Our own help and version options, so that their lines are in the user's language too.
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")},
        commandLineText(echomesh::translated("CommandLine", "Show this help.")));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        commandLineText(echomesh::translated("CommandLine", "Show the version.")));
    parser.addOptions({help, version});
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        commandLineText(echomesh::translated(
            "CommandLine", "Run on simulated outputs, without touching the sound server; the "
                           "demo keeps settings of its own.")));
    parser.addOption(demo);
    const QCommandLineOption toggle(
        QStringLiteral("toggle"),
        commandLineText(echomesh::translated(
            "CommandLine", "Ask the running Echomesh to switch sharing on or off, as "
                           "Control+Alt+D does (with fewer than two selected outputs connected, "
                           "it shows the panel).")));
    const QCommandLineOption share(
        QStringLiteral("share"),
        commandLineText(echomesh::translated("CommandLine",
                                             "Ask the running Echomesh to switch sharing on or "
                                             "off; waits until it is done.")),
        QStringLiteral("on|off"));
    const QCommandLineOption show(
        QStringLiteral("show"),
        commandLineText(echomesh::translated("CommandLine", "Show the running Echomesh's panel.")));
    const QCommandLineOption status(
        QStringLiteral("status"),
        commandLineText(echomesh::translated(
            "CommandLine",
            "Print whether the running Echomesh shares, the mix and the selected outputs.")));
    const QCommandLineOption json(
        QStringLiteral("json"),
        commandLineText(echomesh::translated(
            "CommandLine", "With --status or --measure-sync: print it as JSON.")));
    const QCommandLineOption offset(
        QStringLiteral("offset"),
        commandLineText(echomesh::translated(
            "CommandLine",
            "Tell the running Echomesh how late the output with this UID sounds, in milliseconds "
            "(0 to 1000, given after the UID): the other outputs of the mix wait that long.")),
        QStringLiteral("UID"));
    const QCommandLineOption measureSync(
        QStringLiteral("measure-sync"),
        commandLineText(echomesh::translated(
            "CommandLine",
            "Ask the running Echomesh to measure how late each output of the mix sounds with the "
            "microphone, and to set the offsets from it; prints what it found. Ctrl+C cancels.")));
    const QCommandLineOption input(
        QStringLiteral("input"),
        commandLineText(echomesh::translated(
            "CommandLine", "With --measure-sync: listen with the input that has this UID "
                           "instead of the default input.")),
        QStringLiteral("UID"));
    const QCommandLineOption undoMeasureSync(
        QStringLiteral("undo-measure-sync"),
        commandLineText(echomesh::translated(
            "CommandLine", "Give back the offsets from before the last measurement.")));
    parser.addOptions(
        {toggle, share, show, status, json, offset, measureSync, input, undoMeasureSync});
    parser.addPositionalArgument(QStringLiteral("MS"),
                                 commandLineText(echomesh::translated(
                                     "CommandLine", "With --offset: the offset in milliseconds.")),
                                 QStringLiteral("[MS]"));
    // Read before the application exists: --help and --version need no display.
    QStringList arguments;
    for (int index = 0; index < argc; ++index) {
        arguments << QString::fromLocal8Bit(argv[index]);
    }
    // Qt's own options are not known yet; whatever is wrong is reported once the application
    // has taken them.
    parser.parse(arguments);
    if (parser.isSet(help)) {
        // Qt words the help's own lines ("Usage:", "Options:") in its translations, which an
        // application object reads; it needs no display.
        QCoreApplication helpApplication(argc, argv);
        translation.install(helpApplication);
        std::printf("%s", qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                               QStringLiteral("echomesh"))));
        return EXIT_SUCCESS;
    }
    if (parser.isSet(version)) {
        std::printf("echomesh %s\n", ECHOMESH_VERSION);
        return EXIT_SUCCESS;
    }
    const auto serviceName = parser.isSet(demo) ? QStringLiteral("com.echomesh.Echomesh.Demo")
                                                : QStringLiteral("com.echomesh.Echomesh");
    // Requests to the running program need neither a display nor a sound server.
    const int requests = int(parser.isSet(toggle)) + int(parser.isSet(share)) +
                         int(parser.isSet(show)) + int(parser.isSet(status)) +
                         int(parser.isSet(offset)) + int(parser.isSet(measureSync)) +
                         int(parser.isSet(undoMeasureSync));
    if (requests > 1 ||
        (parser.isSet(json) && !parser.isSet(status) && !parser.isSet(measureSync)) ||
        (parser.isSet(input) && !parser.isSet(measureSync))) {
        printError(commandLineText(echomesh::translated(
            "CommandLine",
            "give one of --toggle, --share, --show, --status, --offset, --measure-sync and "
            "--undo-measure-sync (--json only with --status or --measure-sync, --input only with "
            "--measure-sync).")));
        return 2;
    }
    // "--offset UID -1" reads to the parser as an option "-1": say what an offset is.
    const auto unknown = parser.unknownOptionNames();
    if (parser.isSet(offset) && parser.positionalArguments().isEmpty() && !unknown.isEmpty()) {
        bool number = false;
        unknown.front().toLongLong(&number);
        if (number) {
            printError(commandLineText(
                echomesh::translated("RemoteControl", echomesh::RemoteControl::offsetRangeText)));
            return 2;
        }
    }
    if (requests == 1 && !unknown.isEmpty()) {
        printError(parser.errorText());
        return 2;
    }
    if (parser.positionalArguments().size() != (parser.isSet(offset) ? 1 : 0)) {
        printError(commandLineText(echomesh::translated(
            "CommandLine", "--offset takes an output's UID and then its offset in milliseconds, "
                           "from 0 to 1000; nothing else takes a plain argument.")));
        return 2;
    }
    if (requests == 1) {
        QCoreApplication client(argc, argv);
        translation.install(client);
        echomesh::ControlRequest request;
        if (parser.isSet(toggle)) {
            request.kind = echomesh::ControlRequest::Kind::toggle;
        } else if (parser.isSet(share)) {
            const auto value = parser.value(share);
            if (value != QLatin1String("on") && value != QLatin1String("off")) {
                printError(commandLineText(
                    echomesh::translated("CommandLine", "--share takes on or off.")));
                return 2;
            }
            request.kind = echomesh::ControlRequest::Kind::share;
            request.on = value == QLatin1String("on");
        } else if (parser.isSet(show)) {
            request.kind = echomesh::ControlRequest::Kind::show;
        } else if (parser.isSet(measureSync)) {
            request.kind = echomesh::ControlRequest::Kind::measure;
            request.input = parser.value(input);
            request.json = parser.isSet(json);
        } else if (parser.isSet(undoMeasureSync)) {
            request.kind = echomesh::ControlRequest::Kind::undoMeasure;
        } else if (parser.isSet(offset)) {
            bool number = false;
            const auto milliseconds = parser.positionalArguments().front().toUInt(&number);
            if (!number || milliseconds > echomesh::longestSyncOffsetMs) {
                printError(commandLineText(echomesh::translated(
                    "RemoteControl", echomesh::RemoteControl::offsetRangeText)));
                return 2;
            }
            request.kind = echomesh::ControlRequest::Kind::offset;
            request.uid = parser.value(offset);
            request.milliseconds = milliseconds;
        } else {
            request.kind = echomesh::ControlRequest::Kind::status;
            request.json = parser.isSet(json);
        }
        return echomesh::runControlRequest(request, serviceName);
    }

    if (const auto problem = displayProblem()) {
        printError(*problem);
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
    parser.process(application);

    echomesh::EchomeshOptions options;
    options.demo = parser.isSet(demo);
    options.panelMode = panelMode.mode;
    // Where there was a choice, or a wish, say what became of it.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("ECHOMESH_PANEL")) {
        echomesh::logLine(panelMode.explanation);
    }

    echomesh::ControlService service(serviceName);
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
