#pragma once

#include "Runtime/SystemNotifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

namespace echomesh {

// Desktop notifications through org.freedesktop.Notifications on the session bus. Calls never
// wait: without a bus or a notification service nothing is shown and nothing is reported.
class DBusNotifier final : public QObject, public SystemNotifier {
    Q_OBJECT

  public:
    explicit DBusNotifier(QString applicationName,
                          QDBusConnection bus = QDBusConnection::sessionBus(),
                          QObject* parent = nullptr);

    // Nothing to ask for on this desktop; learns whether the service reads markup.
    void requestAuthorization(unsigned options) override;
    void post(const SystemNotification& notification) override;

    // The body as the service must receive it to show it exactly as written.
    static QString bodyText(const QString& body, bool serviceReadsMarkup);

  private:
    QString applicationName_;
    QDBusConnection bus_;
    // Until the service says otherwise, assume it reads markup: escaping is then required, and
    // a service that does not read markup is rare.
    bool serviceReadsMarkup_ = true;
    // A later notification with the same identifier replaces the earlier one.
    QHash<QString, uint> shownIds_;
};

} // namespace echomesh
