#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

namespace echomesh {

// Echomesh's own Snapcast server, a child process that reads the feed's FIFO and sends it to
// the players on the local network. It ends with the program, also when the program is killed.
class SnapserverProcess final : public QObject {
    Q_OBJECT

  public:
    struct Settings {
        QString fifoPath;
        // Where it keeps what it knows of its players (their names, volumes, latencies).
        QString dataFolder;
        quint16 streamPort = 1704;
        // Only this machine controls it.
        quint16 controlPort = 1705;
        QString program = QStringLiteral("snapserver");
    };
    // As short as held here under load (300 ms measured 302–306 ms to the players; 100 ms
    // broke up), read from the FIFO in 10 ms steps.
    static constexpr int bufferMs = 300;
    static constexpr int chunkMs = 10;
    static constexpr const char* streamName = "Echomesh";

    explicit SnapserverProcess(QObject* parent = nullptr);
    ~SnapserverProcess() override;

    // Starts it where it does not run; `failed` says when it cannot.
    void start(const Settings& settings);
    void stop();
    bool running() const { return process_.state() != QProcess::NotRunning; }

    // The command line it runs with, for the log and the tests.
    static QStringList arguments(const Settings& settings);

  signals:
    // It could not start, or ended, or cannot serve; the words say why and what to do.
    void failed(const QString& why);

  private:
    void readErrors();

    QProcess process_;
    Settings settings_;
    QByteArray errorBytes_;
    bool stopping_ = false;
};

} // namespace echomesh
