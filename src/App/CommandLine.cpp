/*
 * Decides from the command line whether the program answers at once, passes a request to an
 * instance that is already running, or starts normally. handle() parses the raw arguments, prints
 * help or version itself and leaves the rest to sendRequest(), which checks the combination of
 * options and turns it into a single ControlRequest. A returned number is the exit code; an empty
 * result means that the caller should go on and start the program, and then call process() with
 * its application object. Both parses use the same parser and options, and the second replaces the
 * results of the first.
 */
#include "App/CommandLine.h"

#include "Panel/Translation.h"
#include "Platform/Bus/ControlClient.h"
#include "Runtime/Translation.h"
#include "Shell/RemoteControl.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace echomesh {

namespace {

// A text of the command line, in the user's language.
QString commandLineText(const std::string& text) {
    return QString::fromStdString(text);
}

// Shared by the two places that refuse an offset, so a negative number and one that is too large
// get the same answer.
QString offsetRangeText() {
    return commandLineText(translated("RemoteControl", RemoteControl::offsetRangeText));
}

} // namespace

void printError(const QString& message) {
    std::fprintf(stderr, "echomesh: %s\n", qPrintable(message));
}

// Constructed after the translation is installed: --help and the errors are in the user's
// language too. Help and version are our own options, so that their lines are translated.
CommandLine::CommandLine()
    : help_({QStringLiteral("h"), QStringLiteral("help")},
            commandLineText(translated("CommandLine", "Show this help."))),
      version_({QStringLiteral("v"), QStringLiteral("version")},
               commandLineText(translated("CommandLine", "Show the version."))),
      demo_(QStringLiteral("demo"),
            commandLineText(translated(
                "CommandLine", "Run on simulated outputs, without touching the sound server; the "
                               "demo keeps settings of its own."))),
      toggle_(QStringLiteral("toggle"),
              commandLineText(translated("CommandLine",
                                         "Ask the running Echomesh to switch sharing on or off, as "
                                         "Control+Alt+D does (with fewer than two selected outputs "
                                         "connected, it shows the panel)."))),
      share_(QStringLiteral("share"),
             commandLineText(translated(
                 "CommandLine", "Ask the running Echomesh to switch sharing on or off; waits until "
                                "it is done.")),
             QStringLiteral("on|off")),
      show_(QStringLiteral("show"),
            commandLineText(translated("CommandLine", "Show the running Echomesh's panel."))),
      status_(QStringLiteral("status"),
              commandLineText(translated(
                  "CommandLine", "Print whether the running Echomesh shares, the mix and the "
                                 "selected outputs."))),
      json_(QStringLiteral("json"),
            commandLineText(
                translated("CommandLine", "With --status or --measure-sync: print it as JSON."))),
      offset_(QStringLiteral("offset"),
              commandLineText(translated(
                  "CommandLine", "Tell the running Echomesh how late the output with this UID "
                                 "sounds, in milliseconds (0 to 5000, given after the UID): the "
                                 "other outputs of the mix wait that long.")),
              QStringLiteral("UID")),
      measureSync_(QStringLiteral("measure-sync"),
                   commandLineText(translated(
                       "CommandLine", "Ask the running Echomesh to measure how late each output of "
                                      "the mix sounds with the microphone, and to set the offsets "
                                      "from it; prints what it found. Ctrl+C cancels."))),
      input_(QStringLiteral("input"),
             commandLineText(translated(
                 "CommandLine", "With --measure-sync: listen with the input that has this UID "
                                "instead of the default input.")),
             QStringLiteral("UID")),
      undoMeasureSync_(
          QStringLiteral("undo-measure-sync"),
          commandLineText(translated("CommandLine",
                                     "Give back the offsets from before the last measurement."))),
      volume_(QStringLiteral("volume"),
              commandLineText(translated(
                  "CommandLine", "Set the volume of the running Echomesh's mix, in percent (0 to "
                                 "100): every output of the mix plays louder or softer alike.")),
              QStringLiteral("PERCENT")),
      mix_(QStringLiteral("mix"),
           commandLineText(translated(
               "CommandLine", "Share the mix saved under this name in the running Echomesh; waits "
                              "until it plays.")),
           QStringLiteral("NAME")) {
    parser_.setApplicationDescription(commandLineText(translated(
        "CommandLine",
        "Plays the system's sound on two or more outputs at once. Tick the outputs in the panel "
        "of its tray icon and switch \"Share Audio\" on; Control+Alt+D switches sharing on and "
        "off.")));
    // Every option must be in this list: the parser treats one that is missing as unknown, and
    // isSet() on it is false.
    parser_.addOptions({help_, version_, demo_, toggle_, share_, show_, status_, json_, offset_,
                        measureSync_, input_, undoMeasureSync_, volume_, mix_});
    // Only adds the argument to the help text. The parser does not enforce it; sendRequest()
    // checks the number of plain arguments.
    parser_.addPositionalArgument(
        QStringLiteral("MS"),
        commandLineText(translated("CommandLine", "With --offset: the offset in milliseconds.")),
        QStringLiteral("[MS]"));
}

// The demo has a bus name of its own, so it can run beside the real program, and --demo together
// with a request, such as --demo --toggle, reaches the demo.
QString CommandLine::serviceName() const {
    return demo() ? QStringLiteral("com.echomesh.Echomesh.Demo")
                  : QStringLiteral("com.echomesh.Echomesh");
}

void CommandLine::process(QCoreApplication& application) {
    // Takes the arguments from the application, which has already removed the ones Qt itself
    // understands. On an error the parser prints it and ends the process, so this does not return
    // then.
    parser_.process(application);
}

std::optional<int> CommandLine::handle(int argc, char** argv, Translation& translation) {
    // Read before the application exists: --help and --version need no display.
    QStringList arguments;
    // Begins with the program's name at index 0, because the parser skips the first entry.
    for (int index = 0; index < argc; ++index) {
        arguments << QString::fromLocal8Bit(argv[index]);
    }
    // Qt's own options are not known yet; whatever is wrong is reported once the application
    // has taken them.
    parser_.parse(arguments);
    // Help wins over version, and both over any request, so "--toggle --help" only prints the
    // help, even if other options are wrong.
    if (parser_.isSet(help_)) {
        // Qt words the help's own lines ("Usage:", "Options:") in its translations, which an
        // application object reads; it needs no display.
        QCoreApplication helpApplication(argc, argv);
        // Must come before helpText(), which looks its own lines up at the moment it is called.
        // The application object ends with this block, as Qt allows only one at a time.
        translation.install(helpApplication);
        std::printf("%s", qPrintable(parser_.helpText().replace(QStringLiteral("<executable_name>"),
                                                                QStringLiteral("echomesh"))));
        return EXIT_SUCCESS;
    }
    if (parser_.isSet(version_)) {
        std::printf("echomesh %s\n", ECHOMESH_VERSION);
        return EXIT_SUCCESS;
    }
    return sendRequest(argc, argv, translation);
}

// Requests to the running program need neither a display nor a sound server.
std::optional<int> CommandLine::sendRequest(int argc, char** argv, Translation& translation) {
    // Counts the options that ask for something. --demo, --json and --input are not among them,
    // since they only modify a start or a request.
    const int requests = int(parser_.isSet(toggle_)) + int(parser_.isSet(share_)) +
                         int(parser_.isSet(show_)) + int(parser_.isSet(status_)) +
                         int(parser_.isSet(offset_)) + int(parser_.isSet(measureSync_)) +
                         int(parser_.isSet(undoMeasureSync_)) + int(parser_.isSet(volume_)) +
                         int(parser_.isSet(mix_));
    // The modifiers are checked even when nothing is requested: --json alone counts 0 requests and
    // is still refused. Exit code 2 stands for a wrong command line throughout this method.
    if (requests > 1 ||
        (parser_.isSet(json_) && !parser_.isSet(status_) && !parser_.isSet(measureSync_)) ||
        (parser_.isSet(input_) && !parser_.isSet(measureSync_))) {
        printError(commandLineText(
            translated("CommandLine",
                       "give one of --toggle, --share, --show, --status, --offset, --measure-sync, "
                       "--undo-measure-sync, --volume and --mix (--json only with --status or "
                       "--measure-sync, --input only with --measure-sync).")));
        return 2;
    }
    // "--offset UID -1" reads to the parser as an option "-1": say what an offset is.
    const auto unknown = parser_.unknownOptionNames();
    // The parser splits "-15" into the short options "1" and "5", so the first unknown name is a
    // number and no plain argument is left. This has to come before the general check for unknown
    // options, whose message would only speak of an unknown option "1".
    if (parser_.isSet(offset_) && parser_.positionalArguments().isEmpty() && !unknown.isEmpty()) {
        bool number = false;
        unknown.front().toLongLong(&number);
        if (number) {
            printError(offsetRangeText());
            return 2;
        }
    }
    // Unknown options are an error here only together with a request. Without one they may be Qt's
    // own and are left to process().
    if (requests == 1 && !unknown.isEmpty()) {
        printError(parser_.errorText());
        return 2;
    }
    // Exactly one plain argument with --offset and none otherwise. The offset branch below relies
    // on this when it takes the first one without looking.
    if (parser_.positionalArguments().size() != (parser_.isSet(offset_) ? 1 : 0)) {
        printError(commandLineText(
            translated("CommandLine", "--offset takes an output's UID and then its offset in "
                                      "milliseconds, from 0 to 5000; nothing else takes a plain "
                                      "argument.")));
        return 2;
    }
    // Comes after the checks, so a stray modifier or argument is reported instead of being ignored
    // by a normal start.
    if (requests == 0) {
        return std::nullopt;
    }

    // Created only once a request is certain: for a normal start the caller needs to create its
    // own application object, and there can be just one.
    QCoreApplication client(argc, argv);
    translation.install(client);
    ControlRequest request;
    // At this point exactly one request option is set, so the order of the branches does not
    // matter and the last one can only be --status.
    if (parser_.isSet(toggle_)) {
        request.kind = ControlRequest::Kind::toggle;
    } else if (parser_.isSet(share_)) {
        const auto value = parser_.value(share_);
        // Only these exact lower-case words pass. A missing value reads as empty and is refused
        // here too.
        if (value != QLatin1String("on") && value != QLatin1String("off")) {
            printError(commandLineText(translated("CommandLine", "--share takes on or off.")));
            return 2;
        }
        request.kind = ControlRequest::Kind::share;
        request.on = value == QLatin1String("on");
    } else if (parser_.isSet(show_)) {
        request.kind = ControlRequest::Kind::show;
    } else if (parser_.isSet(measureSync_)) {
        request.kind = ControlRequest::Kind::measure;
        // Empty when --input was not given, which leaves the choice of input to the receiver.
        request.input = parser_.value(input_);
        request.json = parser_.isSet(json_);
    } else if (parser_.isSet(undoMeasureSync_)) {
        request.kind = ControlRequest::Kind::undoMeasure;
    } else if (parser_.isSet(volume_)) {
        bool number = false;
        // Accepts the number with or without a percent sign: " 40% " is trimmed, loses the sign
        // and becomes 40.
        auto text = parser_.value(volume_).trimmed();
        if (text.endsWith(QLatin1Char('%'))) {
            text.chop(1);
        }
        request.percent = text.toUInt(&number);
        // The unsigned conversion already refuses "-5", "4.5" and an empty value, so only the
        // upper bound is left to compare.
        if (!number || request.percent > 100) {
            printError(
                commandLineText(translated("RemoteControl", RemoteControl::volumeRangeText)));
            return 2;
        }
        request.kind = ControlRequest::Kind::volume;
    } else if (parser_.isSet(mix_)) {
        request.kind = ControlRequest::Kind::mix;
        // Passed on as typed; whether a mix of that name exists is not checked here.
        request.mixName = parser_.value(mix_);
    } else if (parser_.isSet(offset_)) {
        bool number = false;
        const auto milliseconds = parser_.positionalArguments().front().toUInt(&number);
        // A negative offset can still arrive here after a "--" separator, as in "--offset UID --
        // -5"; the unsigned conversion refuses it.
        if (!number || milliseconds > longestSyncOffsetMs) {
            printError(offsetRangeText());
            return 2;
        }
        request.kind = ControlRequest::Kind::offset;
        request.uid = parser_.value(offset_);
        request.milliseconds = milliseconds;
    } else {
        request.kind = ControlRequest::Kind::status;
        request.json = parser_.isSet(json_);
    }
    // The result of the request becomes the exit code. It is always a number, so the caller does
    // not go on to start the program after a request, even a failed one.
    return runControlRequest(request, serviceName());
}

} // namespace echomesh
