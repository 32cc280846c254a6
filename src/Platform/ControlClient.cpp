/*
 * Carries out one command line request against the running program over the session bus. It checks
 * that the bus and the service are there, turns the request into a single D-Bus call, waits for
 * the answer and maps it to an exit status. Failures go to standard error through fail(), and only
 * a status request prints to standard output.
 */
#include "Platform/ControlClient.h"

#include "Platform/ControlService.h"
#include "Runtime/OutsideText.h"
#include "Shell/StatusText.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <cstdio>

namespace echomesh {

namespace {

// A switch waits for the sound server; give it time, but not forever.
constexpr int callTimeoutMs = 30000;

// Returns the exit status, so that a caller can print and leave in one statement.
int fail(const QString& message) {
    // The running program's answer may quote the sound server or a device's name.
    std::fprintf(stderr, "echomesh: %s\n", terminalSafe(message.toStdString()).c_str());
    return 1;
}

QDBusMessage call(const QString& service, const QString& interface, const QString& method,
                  const QVariantList& arguments = {}) {
    auto message = QDBusMessage::createMethodCall(
        service, QString::fromLatin1(ControlService::objectPath), interface, method);
    message.setArguments(arguments);
    return message;
}

} // namespace

int runControlRequest(const ControlRequest& request, const QString& serviceName) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return fail(QCoreApplication::translate(
            "CommandLine", "there is no desktop session bus to reach Echomesh on."));
    }
    if (!bus.interface()->isServiceRegistered(serviceName).value()) {
        return fail(QCoreApplication::translate("CommandLine", "Echomesh is not running."));
    }
    const auto interface = QString::fromLatin1(ControlService::interfaceName);
    QDBusMessage message;
    // Each kind must set the message, since the one declared above is empty and cannot be sent.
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
        // The C++ types decide the D-Bus signature: a QString and an unsigned int go out as "su",
        // so changing a field's type changes the call.
        message = call(serviceName, interface, QStringLiteral("SetSyncOffset"),
                       {request.uid, request.milliseconds});
        break;
    case ControlRequest::Kind::status:
        // Status has no method of its own: the standard Properties interface is called, and the
        // control interface is its argument.
        message = call(serviceName, QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("GetAll"), {interface});
        break;
    }
    const auto reply = bus.call(message, QDBus::Block, callTimeoutMs);
    // Only failedError marks an answer whose text is shown to the user; other error names lead to
    // one fixed message.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Gone between the question and the call, or leaving.
        if (reply.errorName() != QLatin1String(ControlService::failedError)) {
            return fail(QCoreApplication::translate("CommandLine", "Echomesh is not running."));
        }
        return fail(reply.errorMessage());
    }
    if (request.kind == ControlRequest::Kind::status) {
        const QDBusReply<QVariantMap> properties = reply;
        const auto status = ControlService::statusFrom(properties.value());
        const auto text = request.json ? statusJson(status) : statusText(status);
        // Written by length and as it stands, so a final newline has to be part of the text.
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return 0;
}

} // namespace echomesh
