/*
 * Carries out one command-line request: it makes a D-Bus method call of it, sends it to the
 * running instance, waits for the answer and turns that into output and an exit status. The bus
 * and the service name are checked first, so that the usual failures get a plain sentence. A
 * measurement is awaited in an event loop so that it can be interrupted; the other requests block.
 * Status and measurement answers come as maps, which ControlService turns back into its own types
 * before they are printed.
 */
#include "Platform/Bus/ControlClient.h"

#include "Platform/Bus/ControlService.h"
#include "Platform/Loop/UnixSignals.h"
#include "Runtime/OutsideText.h"
#include "Shell/StatusText.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QEventLoop>
#include <csignal>
#include <cstdio>

namespace echomesh {

namespace {

// A switch waits for the sound server; give it time, but not forever.
constexpr int callTimeoutMs = 30000;
// A measurement takes a few seconds per output, and a mix may have many.
constexpr int measurementTimeoutMs = 10 * 60 * 1000;

// Gives the exit status of a failure, so callers can print the reason and leave in one statement.
int fail(const QString& message) {
    // The running program's answer may quote the sound server or a device's name.
    std::fprintf(stderr, "echomesh: %s\n", terminalSafe(message.toStdString()).c_str());
    return 1;
}

// Every request goes to the one object ControlService exports. The interface is a parameter
// because the status is read through the standard Properties interface instead of the program's
// own.
QDBusMessage call(const QString& service, const QString& interface, const QString& method,
                  const QVariantList& arguments = {}) {
    auto message = QDBusMessage::createMethodCall(
        service, QString::fromLatin1(ControlService::objectPath), interface, method);
    message.setArguments(arguments);
    return message;
}

// Waits for the measurement's answer; an interrupt cancels the measurement, which then answers.
QDBusMessage awaitMeasurement(QDBusConnection& bus, const QDBusMessage& message,
                              const QString& service) {
    // An event loop rather than a blocking call, so that a signal can be handled while the
    // measurement is still running.
    QEventLoop waiting;
    auto watcher = QDBusPendingCallWatcher(bus.asyncCall(message, measurementTimeoutMs));
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &waiting, &QEventLoop::quit);
    UnixSignals interrupts({SIGINT, SIGTERM});
    QObject::connect(&interrupts, &UnixSignals::received, &waiting, [&] {
        // The result of the cancel call is not looked at, and it does not end the loop: waiting
        // goes on until the measurement's own answer arrives with its report.
        bus.call(call(service, QString::fromLatin1(ControlService::interfaceName),
                      QStringLiteral("CancelMeasurement")),
                 QDBus::Block, callTimeoutMs);
    });
    // A call that has already finished would not end a loop started after it, and the wait would
    // have no end.
    if (!watcher.isFinished()) {
        waiting.exec();
    }
    // When the time runs out the reply is an error message, which the caller handles like any
    // other failed call.
    return watcher.reply();
}

} // namespace

int runControlRequest(const ControlRequest& request, const QString& serviceName) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return fail(QCoreApplication::translate(
            "CommandLine", "there is no desktop session bus to reach Echomesh on."));
    }
    // Asked before the call, so that a program that is not running is reported as such and not as
    // a bus error.
    if (!bus.interface()->isServiceRegistered(serviceName).value()) {
        return fail(QCoreApplication::translate("CommandLine", "Echomesh is not running."));
    }
    const auto interface = QString::fromLatin1(ControlService::interfaceName);
    QDBusMessage message;
    switch (request.kind) {
    case ControlRequest::Kind::toggle:
        message = call(serviceName, interface, QStringLiteral("Toggle"));
        break;
    case ControlRequest::Kind::share:
        message = call(serviceName, interface, QStringLiteral("SetSharing"), {request.on});
        break;
    case ControlRequest::Kind::show:
        message = call(serviceName, interface, QStringLiteral("ShowPanel"));
        break;
    case ControlRequest::Kind::offset:
        // The unsigned value travels as a D-Bus uint32, which is what the slot's uint parameter
        // needs; QtDBus finds the slot by its argument types, so the two must agree.
        message = call(serviceName, interface, QStringLiteral("SetSyncOffset"),
                       {request.uid, request.milliseconds});
        break;
    case ControlRequest::Kind::measure:
        message = call(serviceName, interface, QStringLiteral("MeasureSync"), {request.input});
        break;
    case ControlRequest::Kind::undoMeasure:
        message = call(serviceName, interface, QStringLiteral("UndoMeasurement"));
        break;
    case ControlRequest::Kind::volume:
        message = call(serviceName, interface, QStringLiteral("SetVolume"), {request.percent});
        break;
    case ControlRequest::Kind::mix:
        message = call(serviceName, interface, QStringLiteral("PlayMix"), {request.mixName});
        break;
    case ControlRequest::Kind::status:
        // GetAll fetches all properties of the named interface in one call, and its map is what
        // statusFrom reads.
        message = call(serviceName, QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("GetAll"), {interface});
        break;
    }
    const auto reply = request.kind == ControlRequest::Kind::measure
                           ? awaitMeasurement(bus, message, serviceName)
                           : bus.call(message, QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Under this error name the program itself refused, and its message is already a sentence
        // for the user. Other errors come from the bus or QtDBus and are put into words below.
        if (reply.errorName() == QLatin1String(ControlService::failedError)) {
            return fail(reply.errorMessage());
        }
        // It was there when asked: gone between the question and the call, or it ended (quit
        // or crashed) before it answered.
        if (!bus.interface()->isServiceRegistered(serviceName).value()) {
            return fail(QCoreApplication::translate(
                "CommandLine", "Echomesh ended before it answered; what it was doing is not "
                               "done."));
        }
        // The name is still owned, so the program runs but gave no usable answer, for instance
        // because the 30 seconds ran out.
        return fail(QCoreApplication::translate("CommandLine", "Echomesh did not answer (%1).")
                        .arg(reply.errorMessage()));
    }
    if (request.kind == ControlRequest::Kind::measure) {
        const QDBusReply<QVariantMap> answer = reply;
        // A measurement that failed or was cancelled still arrives as a normal reply, with the
        // reason inside the report, so the error branch above does not catch it.
        const auto report = ControlService::measurementFrom(answer.value());
        // The table goes to standard output either way; only the reason is an error.
        auto failure = report.failure;
        auto shown = report;
        if (!request.json) {
            // The text form leaves the reason out because fail() prints it to standard error. The
            // JSON keeps it, so that a script finds it in the data.
            shown.failure.reset();
        }
        const auto text = request.json ? measurementJson(shown) : measurementText(shown);
        std::fwrite(text.data(), 1, text.size(), stdout);
        // The exit status is 1 for a report with a failure, even though its outputs have been
        // printed.
        return failure ? fail(QString::fromStdString(*failure)) : 0;
    }
    if (request.kind == ControlRequest::Kind::status) {
        const QDBusReply<QVariantMap> properties = reply;
        const auto status = ControlService::statusFrom(properties.value());
        const auto text = request.json ? statusJson(status) : statusText(status);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return 0;
}

} // namespace echomesh
