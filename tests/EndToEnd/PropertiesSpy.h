/*
 * Subscribes to property changes of one session-bus object and gathers the changed names. Signals
 * are delivered through Qt's event loop, so the list fills only while that runs.
 */
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace echomesh::testing {

// Collects the names of the properties that a bus object announces as changed.
class PropertiesSpy final : public QObject {
    Q_OBJECT

  public:
    PropertiesSpy(const QString& service, const QString& path) {
        QDBusConnection::sessionBus().connect(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"), this, SLOT(changed(QDBusMessage)));
    }

    QStringList announced;

  private slots:
    void changed(const QDBusMessage& message) {
        if (message.arguments().size() >= 2) {
            // Argument 1 maps changed names to values; names sent only as invalidated, in argument
            // 2, are not gathered. Repeats are kept.
            announced << qdbus_cast<QVariantMap>(message.arguments().at(1)).keys();
        }
    }
};

} // namespace echomesh::testing
