/*
 * Publishes a menu's actions on D-Bus, so that a tray host can draw them and report clicks. Each
 * tracked action gets a number, by which the host names it in later calls; the exporter turns the
 * number back into the action and builds its properties afresh from the action's present state.
 * Changes flow the other way: an action that changes, joins or leaves becomes an exporter signal,
 * which the adaptor repeats on the bus. The adaptor keeps no menu state of its own.
 */
#include "Platform/Tray/DBusMenuExporter.h"

#include <QActionEvent>
#include <QGuiApplication>
#include <QTimer>

namespace echomesh {

namespace {

// Qt marks a mnemonic with "&", dbusmenu with "_"; our labels carry no mnemonics, so both
// characters are meant literally.
QString dbusMenuLabel(QString text) {
    // Doubling "_" keeps the host from reading it as a mnemonic, and Qt's escaped "&&" becomes the
    // single "&" it stands for: "R&&D_1" turns into "R&D__1".
    text.replace(u'_', QStringLiteral("__"));
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return text;
}

} // namespace

DBusMenuExporter::DBusMenuExporter(QMenu& menu, QDBusConnection bus)
    : menu_(&menu), bus_(std::move(bus)) {
    registerStatusNotifierTypes();
    trackActions();
    menu.installEventFilter(this);
    // The ids are assigned and the adaptor is in place before registerObject, which exports the
    // adaptors among this object's children. As its QObject parent, the exporter deletes the
    // adaptor.
    new DBusMenuAdaptor(*this);
    exported_ =
        bus_.registerObject(QString::fromLatin1(path), this, QDBusConnection::ExportAdaptors);
}

DBusMenuExporter::~DBusMenuExporter() {
    // When registration failed, the path may belong to another object, which unregistering would
    // withdraw.
    if (exported_) {
        bus_.unregisterObject(QString::fromLatin1(path));
    }
}

bool DBusMenuExporter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menu_ &&
        (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved)) {
        // After the change: the menu's list holds the new action only once the event is done.
        QTimer::singleShot(0, this, [this] {
            trackActions();
            // The revision starts at 1, so the first change is announced as 2; the 0 names the
            // root as the entry whose children changed.
            emit layoutUpdated(++revision_, 0);
        });
    }
    return QObject::eventFilter(watched, event);
}

// Numbers the new actions and skips the known ones, so it can run again after each menu change: a
// known action keeps its id and gets no second connection. Counting starts at 1, because 0 is the
// root.
void DBusMenuExporter::trackActions() {
    if (!menu_) {
        return;
    }
    for (auto* action : menu_->actions()) {
        if (ids_.contains(action)) {
            continue;
        }
        const int id = nextId_++;
        ids_.insert(action, id);
        connect(action, &QAction::changed, this, [this, id] {
            emit itemsPropertiesUpdated({{id, propertiesOf(id, {})}}, {});
        });
    }
}

// The hash is keyed by action, so this searches its values one by one. An unknown id, or a menu
// already destroyed, gives null.
QAction* DBusMenuExporter::actionOf(int id) const {
    return menu_ ? ids_.key(id, nullptr) : nullptr;
}

QVariantMap DBusMenuExporter::propertiesOf(int id, const QStringList& names) const {
    QVariantMap properties;
    if (id == 0) {
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const auto* action = actionOf(id); action && action->isSeparator()) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        properties.insert(QStringLiteral("visible"), action->isVisible());
    } else if (action) {
        properties.insert(QStringLiteral("label"), dbusMenuLabel(action->text()));
        properties.insert(QStringLiteral("enabled"), action->isEnabled());
        properties.insert(QStringLiteral("visible"), action->isVisible());
        if (action->isCheckable()) {
            properties.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
            properties.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
        }
    }
    // An empty list of names means no filter. Otherwise erase returns the iterator to go on from,
    // so entries can be dropped during the walk: {"label"} leaves at most the label.
    if (!names.isEmpty()) {
        for (auto entry = properties.begin(); entry != properties.end();) {
            entry = names.contains(entry.key()) ? std::next(entry) : properties.erase(entry);
        }
    }
    return properties;
}

uint DBusMenuExporter::layout(int parentId, int depth, const QStringList& names,
                              DBusMenuLayoutItem& item) {
    item = {parentId, propertiesOf(parentId, names), {}};
    // The menu is one level deep, so depth 0 leaves the children out, while 1, 2 and -1 all give
    // the same list.
    if (parentId == 0 && depth != 0 && menu_) {
        for (auto* action : menu_->actions()) {
            const int id = ids_.value(action);
            item.children << DBusMenuLayoutItem{id, propertiesOf(id, names), {}};
        }
    }
    return revision_;
}

DBusMenuItemPropertiesList DBusMenuExporter::groupProperties(const QList<int>& ids,
                                                             const QStringList& names) {
    DBusMenuItemPropertiesList list;
    for (const int id : ids) {
        if (id == 0 || actionOf(id)) {
            list << DBusMenuItemProperties{id, propertiesOf(id, names)};
        }
    }
    return list;
}

QVariant DBusMenuExporter::property(int id, const QString& name) {
    return propertiesOf(id, {name}).value(name);
}

bool DBusMenuExporter::event(int id, const QString& eventId) {
    auto* action = actionOf(id);
    if (action == nullptr && id != 0) {
        return false;
    }
    // The action is the timer's context, so a trigger still pending when the action is destroyed
    // is dropped. Other event names, and clicks on a disabled action, are accepted without effect.
    if (action && eventId == QStringLiteral("clicked") && action->isEnabled()) {
        // After the reply: what the action does may take a while, or ask the host something.
        QTimer::singleShot(0, action, [action] { action->trigger(); });
    }
    return true;
}

DBusMenuAdaptor::DBusMenuAdaptor(DBusMenuExporter& exporter)
    : QDBusAbstractAdaptor(&exporter), exporter_(exporter) {
    setAutoRelaySignals(false);
    connect(&exporter, &DBusMenuExporter::itemsPropertiesUpdated, this,
            &DBusMenuAdaptor::ItemsPropertiesUpdated);
    connect(&exporter, &DBusMenuExporter::layoutUpdated, this, &DBusMenuAdaptor::LayoutUpdated);
}

QString DBusMenuAdaptor::textDirection() const {
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                 : QStringLiteral("ltr");
}

uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                DBusMenuLayoutItem& layout) {
    return exporter_.layout(parentId, recursionDepth, propertyNames, layout);
}

DBusMenuItemPropertiesList DBusMenuAdaptor::GetGroupProperties(const QList<int>& ids,
                                                               const QStringList& propertyNames) {
    return exporter_.groupProperties(ids, propertyNames);
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString& name) {
    const auto value = exporter_.property(id, name);
    // An empty variant cannot go on the bus.
    return QDBusVariant(value.isValid() ? value : QVariant(QString()));
}

void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    exporter_.event(id, eventId);
}

// An unknown id does not stop the loop: the remaining events are still handled, and the refused
// ids go back in the order they came.
QList<int> DBusMenuAdaptor::EventGroup(const DBusMenuEventList& events) {
    QList<int> unknown;
    for (const auto& event : events) {
        if (!exporter_.event(event.id, event.eventId)) {
            unknown << event.id;
        }
    }
    return unknown;
}

bool DBusMenuAdaptor::AboutToShow(int) {
    // The entries are always current: the host need not ask for them again.
    return false;
}

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>&, QList<int>& idErrors) {
    idErrors.clear();
    return {};
}

} // namespace echomesh
