#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

namespace echomesh {

class DesktopAppearance;

// The desktop's light or dark preference, as its portal's Settings tell it
// (org.freedesktop.appearance color-scheme), read at start and followed as the user changes it.
// Without a portal, or one that does not know the setting, the toolkit palette decides.
class AppearancePortal final : public QObject {
    Q_OBJECT

  public:
    AppearancePortal(QDBusConnection bus, DesktopAppearance& appearance);

  private slots:
    // SettingChanged(namespace, key, value).
    void settingChanged(const QDBusMessage& message);

  private:
    // ReadOne where the portal has it (version 2), else the older Read.
    void read(const QString& method);
    void take(const QVariant& value);

    QDBusConnection bus_;
    DesktopAppearance& appearance_;
};

} // namespace echomesh
