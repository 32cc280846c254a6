#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <optional>

class QCoreApplication;

namespace echomesh {

class Translation;

// The program's command line: its options, and the requests it sends to a running Echomesh.
class CommandLine {
  public:
    CommandLine();

    // Reads the arguments before the application exists. Returns the exit status when the
    // command line was all there was to do (help, the version, a mistake, a request to the
    // running Echomesh), and nothing when the tray program is to start.
    std::optional<int> handle(int argc, char** argv, Translation& translation);
    // Once the application exists: takes Qt's own options, and stops at any left unknown.
    void process(QCoreApplication& application);

    bool demo() const { return parser_.isSet(demo_); }
    // The session-bus name of the program, and of its demo, which may run beside it.
    QString serviceName() const;

  private:
    std::optional<int> sendRequest(int argc, char** argv, Translation& translation);

    QCommandLineParser parser_;
    QCommandLineOption help_;
    QCommandLineOption version_;
    QCommandLineOption demo_;
    QCommandLineOption toggle_;
    QCommandLineOption share_;
    QCommandLineOption show_;
    QCommandLineOption status_;
    QCommandLineOption json_;
    QCommandLineOption offset_;
    QCommandLineOption measureSync_;
    QCommandLineOption input_;
    QCommandLineOption undoMeasureSync_;
    QCommandLineOption volume_;
    QCommandLineOption mix_;
};

// Says a mistake or a failure on the terminal, as the program's own line.
void printError(const QString& message);

} // namespace echomesh
