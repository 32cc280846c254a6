/*
 * Teaches Qt's D-Bus layer to write and read the tray and menu structures. Registration ties each
 * type to its pair of stream operators, which Qt then uses for arguments, replies, properties and
 * signals. D-Bus structures carry no field names, so the order of the fields is the format: each
 * reader must take them exactly as its writer puts them.
 */
#include "Platform/Tray/StatusNotifierTypes.h"

#include <QDBusMetaType>

namespace echomesh {

// Lists are registered besides their elements because Qt looks up each type by itself. Both the
// menu exporter and the tray item call this from their constructors, so it has to bear repetition.
void registerStatusNotifierTypes() {
    qDBusRegisterMetaType<StatusNotifierPixmap>();
    qDBusRegisterMetaType<StatusNotifierPixmaps>();
    qDBusRegisterMetaType<StatusNotifierToolTip>();
    qDBusRegisterMetaType<DBusMenuLayoutItem>();
    qDBusRegisterMetaType<QList<DBusMenuLayoutItem>>();
    qDBusRegisterMetaType<DBusMenuItemProperties>();
    qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
    qDBusRegisterMetaType<DBusMenuItemKeys>();
    qDBusRegisterMetaType<DBusMenuItemKeysList>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<DBusMenuEventList>();
    // The lists' own names, as the adaptors' signatures spell them.
    qRegisterMetaType<StatusNotifierPixmaps>("echomesh::StatusNotifierPixmaps");
    qRegisterMetaType<DBusMenuItemPropertiesList>("echomesh::DBusMenuItemPropertiesList");
    qRegisterMetaType<DBusMenuItemKeysList>("echomesh::DBusMenuItemKeysList");
    qRegisterMetaType<DBusMenuEventList>("echomesh::DBusMenuEventList");
}

// The begin and end calls group the three values into one structure; without them they would go
// out as separate arguments. The field types yield the signature (iiay).
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.pixels;
    argument.endStructure();
    return argument;
}

// The images are written as an array through the pixmap operator above; an empty list still goes
// out as an empty array.
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip) {
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip) {
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

// A D-Bus signature cannot refer to itself, so nesting needs variants: each child, once wrapped,
// is written by this same operator. The array's element type is stated up front, so that an entry
// without children still has the signature (ia{sv}av).
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    // The children go as variants, each holding a layout item of its own.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const auto& child : item.children) {
        argument << QDBusVariant(QVariant::fromValue(child));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    // A reused item would otherwise keep its old children in front of the new ones.
    item.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // A structure inside a variant arrives still encoded, as a QDBusArgument; reading that
        // calls this operator again, down to entries with no children.
        const auto inner = child.variant().value<QDBusArgument>();
        DBusMenuLayoutItem childItem;
        inner >> childItem;
        item.children << childItem;
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

// Carries names without values. The exporter sends this list empty, yet its type is still part of
// the signal's signature.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item) {
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item) {
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

// The exporter uses just the id and the event name, but all four fields have to be read to match
// the structure.
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

} // namespace echomesh
