#pragma once

#include "Platform/Tray/StatusNotifierTypes.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QHash>
#include <QMenu>
#include <QObject>
#include <QPointer>

namespace echomesh {

// A menu's actions, offered to tray hosts over com.canonical.dbusmenu so that they draw the
// menu themselves, in their own style. The entries are the menu's actions, flat under the root
// (id 0); the host's "clicked" triggers the action, on a later turn of the event loop.
class DBusMenuExporter final : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* path = "/MenuBar";

    // Exports `menu` at `path` on `bus`; false when the path is taken.
    DBusMenuExporter(QMenu& menu, QDBusConnection bus);
    ~DBusMenuExporter() override;

    bool exported() const { return exported_; }

    // What the host asked for, as the interface's methods answer it.
    uint layout(int parentId, int depth, const QStringList& names, DBusMenuLayoutItem& item);
    DBusMenuItemPropertiesList groupProperties(const QList<int>& ids, const QStringList& names);
    QVariant property(int id, const QString& name);
    // False for an entry that does not exist.
    bool event(int id, const QString& eventId);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    void itemsPropertiesUpdated(const echomesh::DBusMenuItemPropertiesList& updated,
                                const echomesh::DBusMenuItemKeysList& removed);
    void layoutUpdated(uint revision, int parent);

  private:
    QAction* actionOf(int id) const;
    QVariantMap propertiesOf(int id, const QStringList& names) const;
    void trackActions();

    QPointer<QMenu> menu_;
    QDBusConnection bus_;
    QHash<QAction*, int> ids_;
    int nextId_ = 1;
    uint revision_ = 1;
    bool exported_ = false;
};

// The com.canonical.dbusmenu interface over an exporter.
class DBusMenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

  public:
    explicit DBusMenuAdaptor(DBusMenuExporter& exporter);

    uint version() const { return 3; }
    QString textDirection() const;
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

  public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   echomesh::DBusMenuLayoutItem& layout);
    echomesh::DBusMenuItemPropertiesList GetGroupProperties(const QList<int>& ids,
                                                            const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const echomesh::DBusMenuEventList& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

  signals:
    void ItemsPropertiesUpdated(const echomesh::DBusMenuItemPropertiesList& updatedProps,
                                const echomesh::DBusMenuItemKeysList& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

  private:
    DBusMenuExporter& exporter_;
};

} // namespace echomesh
