// echomesh: the tray program. Plays the system's sound on two or more outputs at once.

#include "Desktop/SingleInstance.h"
#include "Desktop/UnixSignals.h"
#include "EchomeshApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QtQml/qqmlextensionplugin.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>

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

} // namespace

int main(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays the system's sound on two or more outputs at once. Tick the outputs "
                       "in the panel of its tray icon and switch \"Share Audio\" on; "
                       "Control+Alt+D switches sharing on and off."));
    const auto help = parser.addHelpOption();
    const auto version = parser.addVersionOption();
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Run on simulated outputs, without touching the sound server; the demo "
                       "keeps settings of its own."));
    parser.addOption(demo);
    // Read before the application exists: --help and --version need no display.
    QStringList arguments;
    for (int index = 0; index < argc; ++index) {
        arguments << QString::fromLocal8Bit(argv[index]);
    }
    // Qt's own options are not known yet; whatever is wrong is reported once the application
    // has taken them.
    parser.parse(arguments);
    if (parser.isSet(help)) {
        std::printf("%s", qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                               QStringLiteral("echomesh"))));
        return EXIT_SUCCESS;
    }
    if (parser.isSet(version)) {
        std::printf("echomesh %s\n", ECHOMESH_VERSION);
        return EXIT_SUCCESS;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Echomesh"));
    QApplication::setApplicationVersion(QStringLiteral(ECHOMESH_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.echomesh.Echomesh"));
    parser.process(application);

    echomesh::EchomeshOptions options;
    options.demo = parser.isSet(demo);

    echomesh::SingleInstance instance(options.demo ? QStringLiteral("com.echomesh.Echomesh.Demo")
                                                   : QStringLiteral("com.echomesh.Echomesh"));
    const auto claim = instance.claim();
    if (claim == echomesh::SingleInstance::Claim::another) {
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
    QObject::connect(&instance, &echomesh::SingleInstance::showPanelRequested, &echomesh,
                     &echomesh::EchomeshApp::showPanel);

    echomesh.applicationDidFinishLaunching(claim == echomesh::SingleInstance::Claim::only);
    const int status = QApplication::exec();
    runningProgram = nullptr;
    return status;
}
