/*
 * Puts the program's icon in the tray by exporting an object on the session bus, claiming a
 * service name for it and announcing that name to the watcher. Host calls enter through the
 * adaptor, which hands them to the item; the item then emits a signal, opens the menu or stores a
 * token. The icon and tooltip travel the other way: the setters store them and signal the change,
 * and the host reads the stored values through the adaptor's properties. Registration is repeated
 * whenever a watcher appears, and its outcome arrives asynchronously.
 */
#include "Platform/Tray/StatusNotifierItem.h"

#include "Runtime/ProgramLog.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QtEndian>
#include <algorithm>
#include <optional>

namespace echomesh {

namespace {

// The sizes hosts draw tray icons at, from a 16 px panel to a 2× one.
constexpr int iconSizes[] = {16, 22, 24, 32, 48, 64};

// Format_ARGB32 holds each pixel as one 32-bit number in the machine's byte order, so qToBigEndian
// writes it out as A, R, G, B: 0x80FF0000 becomes the bytes 80 FF 00 00. Size and buffer follow
// the image obtained, since QIcon may return one smaller than asked for; 22 by 22 pixels take 1936
// bytes.
StatusNotifierPixmap pixmapOf(const QIcon& icon, int side) {
    const auto image =
        icon.pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    StatusNotifierPixmap pixmap{image.width(), image.height(), {}};
    pixmap.pixels.resize(qsizetype(image.width()) * image.height() * 4);
    auto* out = reinterpret_cast<uchar*>(pixmap.pixels.data());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            qToBigEndian(line[x], out);
            out += 4;
        }
    }
    return pixmap;
}

// The process id separates programs and this counter separates items within one: the first item of
// process 4321 is named "org.kde.StatusNotifierItem-4321-1".
int nextInstance() {
    static int instances = 0;
    return ++instances;
}

} // namespace

// Members are initialised in the order the class declares them, so bus_ is ready before
// menuExporter_ and watcher_ use it. The parameter has been moved from by then.
StatusNotifierItem::StatusNotifierItem(QMenu& menu, QDBusConnection bus)
    : menu_(menu), bus_(std::move(bus)),
      serviceName_(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(nextInstance())),
      menuExporter_(menu, bus_), watcher_(QString::fromLatin1(watcherService), bus_,
                                          QDBusServiceWatcher::WatchForRegistration |
                                              QDBusServiceWatcher::WatchForUnregistration) {
    registerStatusNotifierTypes();
    new StatusNotifierItemAdaptor(*this);
    // The object is registered before the name is claimed, so whoever finds the name finds the
    // object too; if the first step fails, the name is not requested.
    exported_ =
        bus_.registerObject(QString::fromLatin1(path), this, QDBusConnection::ExportAdaptors) &&
        bus_.registerService(serviceName_);
    if (!exported_ || !menuExporter_.exported()) {
        logLine(QCoreApplication::translate("Tray", "the tray item could not be offered on the "
                                                    "session bus; the tray may not show it.")
                    .toStdString());
    }
    // Connected before the check for a running watcher, so that one starting in between is not
    // missed.
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this,
            &StatusNotifierItem::registerWithWatcher);
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        if (registered_) {
            registered_ = false;
            emit registeredChanged(false);
        }
    });
    if (watcherPresent()) {
        registerWithWatcher();
    }
}

StatusNotifierItem::~StatusNotifierItem() {
    if (exported_) {
        bus_.unregisterService(serviceName_);
        bus_.unregisterObject(QString::fromLatin1(path));
    }
}

// Asks the bus and waits for the answer. Without a bus connection the interface is null, and a
// failed query yields false.
bool StatusNotifierItem::watcherPresent() const {
    const auto* interface = bus_.interface();
    return interface != nullptr &&
           interface->isServiceRegistered(QString::fromLatin1(watcherService)).value();
}

void StatusNotifierItem::registerWithWatcher() {
    if (!exported_) {
        return;
    }
    auto call = QDBusMessage::createMethodCall(
        QString::fromLatin1(watcherService), QStringLiteral("/StatusNotifierWatcher"),
        QString::fromLatin1(watcherService), QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                // The watcher object is still emitting this signal, so it must not be deleted
                // directly here.
                finished->deleteLater();
                const QDBusPendingReply<> reply = *finished;
                if (reply.isError()) {
                    logLine(QCoreApplication::translate("Tray",
                                                        "the tray host refused the tray item: %1")
                                .arg(reply.error().message())
                                .toStdString());
                    return;
                }
                // Registering again with the item already accepted emits no second signal.
                if (!registered_) {
                    registered_ = true;
                    emit registeredChanged(true);
                }
            });
}

// The whole set is rebuilt before the signal goes out, because a host answers it by reading the
// pixmaps again.
void StatusNotifierItem::setIcon(const QIcon& icon) {
    pixmaps_.clear();
    for (const int side : iconSizes) {
        pixmaps_ << pixmapOf(icon, side);
    }
    emit newIcon();
}

void StatusNotifierItem::setToolTip(const QString& text) {
    toolTip_ = text;
    emit newToolTip();
}

// The text travels as the title, the third field; icon name, images and description stay empty.
StatusNotifierToolTip StatusNotifierItem::toolTip() const {
    return {{}, {}, toolTip_, {}};
}

QString StatusNotifierItem::takeActivationToken() {
    return std::exchange(activationToken_, QString());
}

// message() is meaningful only while a D-Bus call is being handled, hence the check first.
QString StatusNotifierItem::caller() const {
    return calledFromDBus() ? message().service() : QString();
}

namespace {

// A host may send any point. One beyond every screen would open the menu, with its grab of the
// keyboard and pointer, where nobody can see it: the nearest point of the nearest screen.
QPoint pointOnScreen(QPoint point) {
    // Clamps the point into each screen and keeps the closest result. On a single 1920 by 1080
    // screen at the origin, (5000, 500) becomes (1919, 500); a point already on a screen has
    // distance 0 and stays as it is. Without screens the point is returned unchanged.
    std::optional<QPoint> nearest;
    double nearestDistance = 0;
    for (const auto* screen : QGuiApplication::screens()) {
        const auto area = screen->geometry();
        const QPoint inside(std::clamp(point.x(), area.left(), area.right()),
                            std::clamp(point.y(), area.top(), area.bottom()));
        // Converted before subtracting, since the difference of two extreme ints would overflow.
        const auto dx = double(inside.x()) - double(point.x());
        const auto dy = double(inside.y()) - double(point.y());
        const auto distance = dx * dx + dy * dy;
        if (!nearest || distance < nearestDistance) {
            nearest = inside;
            nearestDistance = distance;
        }
    }
    return nearest.value_or(point);
}

} // namespace

void StatusNotifierItem::activate(QPoint point, const QString& caller) {
    emit activated(sendsIconLocalPoints(caller) ? QPoint() : pointOnScreen(point));
}

bool StatusNotifierItem::sendsIconLocalPoints(const QString& caller) const {
    // waybar (0.9) sends the click's point within the icon it drew.
    const auto* interface = bus_.interface();
    // serviceOwner gives an empty string when nobody owns the name, which would equal an empty
    // caller; that case is therefore ruled out first.
    return !caller.isEmpty() && interface != nullptr &&
           interface->serviceOwner(QStringLiteral("fr.arouillard.waybar")).value() == caller;
}

void StatusNotifierItem::secondaryActivate() {
    emit secondaryActivated();
}

// popup returns at once, so the host's call is answered while the menu is still open.
void StatusNotifierItem::contextMenu(QPoint point) {
    // For hosts that do not draw the menu themselves.
    menu_.popup(pointOnScreen(point));
}

void StatusNotifierItem::provideActivationToken(const QString& token) {
    activationToken_ = token;
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem& item)
    : QDBusAbstractAdaptor(&item), item_(item) {
    // The item's signals differ from the adaptor's in their first letter, so relaying by equal
    // name would not pair them; they are connected by hand.
    setAutoRelaySignals(false);
    connect(&item, &StatusNotifierItem::newIcon, this, &StatusNotifierItemAdaptor::NewIcon);
    connect(&item, &StatusNotifierItem::newToolTip, this, &StatusNotifierItemAdaptor::NewToolTip);
}

// The caller is read here, while the host's call is still the current one.
void StatusNotifierItemAdaptor::Activate(int x, int y) {
    item_.activate({x, y}, item_.caller());
}

void StatusNotifierItemAdaptor::SecondaryActivate(int, int) {
    item_.secondaryActivate();
}

void StatusNotifierItemAdaptor::ContextMenu(int x, int y) {
    item_.contextMenu({x, y});
}

void StatusNotifierItemAdaptor::Scroll(int, const QString&) {}

void StatusNotifierItemAdaptor::ProvideXdgActivationToken(const QString& token) {
    item_.provideActivationToken(token);
}

} // namespace echomesh
