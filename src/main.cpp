// echomesh: the tray program. Plays the system's sound on two or more outputs at once.

#include "Desktop/SingleInstance.h"
#include "Desktop/UnixSignals.h"
#include "EchomeshApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QtQml/qqmlextensionplugin.h>
#include <csignal>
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
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Echomesh"));
    QApplication::setApplicationVersion(QStringLiteral(ECHOMESH_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.echomesh.Echomesh"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays the system's sound on two or more outputs at once. Tick the outputs "
                       "in the panel of its tray icon and switch \"Share Audio\" on; "
                       "Control+Alt+D switches sharing on and off."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Run on simulated outputs, without touching the sound server; the demo "
                       "keeps settings of its own."));
    parser.addOption(demo);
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
