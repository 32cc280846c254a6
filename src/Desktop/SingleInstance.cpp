/*
 * Claims a name on the session bus, or, where the name is refused, calls `ShowPanel` on its owner;
 * there the slot emits the signal that the program reacts to.
 */
#include "Desktop/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace echomesh {

namespace {

const QString objectPath = QStringLiteral("/com/echomesh/Echomesh");

} // namespace

SingleInstance::SingleInstance(QString serviceName, QObject* parent)
    : QObject(parent), serviceName_(std::move(serviceName)) {}

SingleInstance::Claim SingleInstance::claim() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return Claim::unknown;
    }
    // Export first, so that a second start that sees the name can already be answered.
    bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    if (bus.registerService(serviceName_)) {
        return Claim::only;
    }
    // Without the name this process must not go on answering calls at the path it just exported.
    bus.unregisterObject(objectPath);
    const auto call = QDBusMessage::createMethodCall(serviceName_, objectPath,
                                                     QStringLiteral("com.echomesh.Echomesh"),
                                                     QStringLiteral("ShowPanel"));
    // Waits at most 2000 ms and ignores the reply, so a silent owner still gives `another`.
    bus.call(call, QDBus::Block, 2000);
    return Claim::another;
}

void SingleInstance::ShowPanel() {
    emit showPanelRequested();
}

} // namespace echomesh
