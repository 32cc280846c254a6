/*
 * Runs snapserver as a child process and turns what goes wrong with it into one signal, failed,
 * with words for the user. start() launches it without waiting, and stop() ends it and waits. In
 * between, its error output is split into lines for the log, and a line about a taken port ends
 * the server. stopping_ tells an end that was asked for from one that was not, so that a wanted
 * stop raises no failure.
 */
#include "Platform/Snapcast/SnapserverProcess.h"

#include "Runtime/ProgramLog.h"

#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <sys/prctl.h>

namespace echomesh {

namespace {

// What the log may hold before it is read; a server that writes more is cut short.
constexpr qsizetype largestErrorText = 64 * 1024;

} // namespace

SnapserverProcess::SnapserverProcess(QObject* parent) : QObject(parent) {
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setStandardOutputFile(QProcess::nullDevice());
    // Killed with the program, whatever ends it: no server is left reading a FIFO nobody feeds.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    connect(&process_, &QProcess::readyReadStandardError, this, &SnapserverProcess::readErrors);
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only this error is told here: a server that never started gives no finished signal,
        // while a crash does and is reported below.
        if (error == QProcess::FailedToStart) {
            emit failed(QCoreApplication::translate(
                "Snapcast", "snapserver could not be started; install the package snapserver "
                            "to play in other rooms"));
        }
    });
    connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus) {
        // Reading the flag also clears it, so one stop() silences one end.
        if (!std::exchange(stopping_, false)) {
            emit failed(QCoreApplication::translate(
                            "Snapcast", "snapserver ended (exit code %1); the speakers in other "
                                        "rooms are silent until Play in other rooms is switched "
                                        "on again")
                            .arg(code));
        }
    });
}

SnapserverProcess::~SnapserverProcess() {
    stop();
}

QStringList SnapserverProcess::arguments(const Settings& settings) {
    return {
        // No configuration file: a system server's sources and ports are not ours.
        QStringLiteral("--config=/dev/null"),
        QStringLiteral("--server.datadir=") + settings.dataFolder,
        QStringLiteral("--stream.source=pipe://%1?name=%2&mode=read&codec=pcm&chunk_ms=%3"
                       "&sampleformat=48000:16:2")
            .arg(settings.fifoPath, QString::fromLatin1(streamName))
            .arg(chunkMs),
        QStringLiteral("--stream.buffer=%1").arg(bufferMs),
        QStringLiteral("--stream.port=%1").arg(settings.streamPort),
        QStringLiteral("--tcp.port=%1").arg(settings.controlPort),
        QStringLiteral("--tcp.bind_to_address=127.0.0.1"),
        QStringLiteral("--http.enabled=false"),
        QStringLiteral("--logging.sink=stderr"),
        QStringLiteral("--logging.filter=*:error"),
    };
}

void SnapserverProcess::start(const Settings& settings) {
    if (running()) {
        return;
    }
    // Kept so that readErrors() can name the port that was taken.
    settings_ = settings;
    // Half a line left by the last run would otherwise be joined to the first line of this one.
    errorBytes_.clear();
    stopping_ = false;
    QDir().mkpath(settings.dataFolder);
    process_.start(settings.program, arguments(settings));
}

void SnapserverProcess::stop() {
    if (!running()) {
        return;
    }
    // Set before the process is told to end, since waitForFinished() can deliver the finished
    // signal from within.
    stopping_ = true;
    process_.terminate();
    // Blocks the caller for up to 2 seconds after the polite request, and up to 1 more after the
    // kill.
    if (!process_.waitForFinished(2000)) {
        process_.kill();
        process_.waitForFinished(1000);
    }
}

void SnapserverProcess::readErrors() {
    errorBytes_ += process_.readAllStandardError();
    if (errorBytes_.size() > largestErrorText) {
        // The newest bytes are kept, so the first line left may lack its beginning.
        errorBytes_ = errorBytes_.right(largestErrorText);
    }
    // Only whole lines are handled: of "abc\nde", abc is logged and de waits for the rest.
    for (auto end = errorBytes_.indexOf('\n'); end >= 0; end = errorBytes_.indexOf('\n')) {
        const auto line = QString::fromUtf8(errorBytes_.left(end));
        errorBytes_.remove(0, end + 1);
        if (line.contains(QStringLiteral("Connect exception"))) {
            continue; // the FIFO between two writers, said every 100 ms
        }
        logLine("snapserver: " + line.toStdString());
        // It goes on running without the port; it would serve nothing.
        if (line.contains(QStringLiteral("Address already in use"))) {
            const auto port = line.contains(QStringLiteral("StreamServer")) ? settings_.streamPort
                                                                            : settings_.controlPort;
            // Stopped before the signal goes out, so its end counts as asked for and the user gets
            // this message alone. Lines still in the buffer are dropped by the next start().
            stop();
            emit failed(QCoreApplication::translate(
                            "Snapcast", "port %1 is in use, perhaps by a Snapcast server that "
                                        "already runs here; name that server as snapcastServer "
                                        "in Echomesh's settings.json to play through it")
                            .arg(port));
            return;
        }
    }
}

} // namespace echomesh
