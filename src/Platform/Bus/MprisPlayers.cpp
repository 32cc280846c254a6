/*
 * Pauses the media players that are playing and returns their bus names, a list that can be given
 * to play() later to resume them. Pausing asks one player after another and waits for each answer,
 * while resuming only sends.
 */
#include "Platform/Bus/MprisPlayers.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

namespace echomesh {

namespace {

const QString playerPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString playerPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// A player that takes longer is busy with something else; it keeps playing.
constexpr int answerTimeoutMs = 500;

// Blocks the calling thread. A silent player costs one timeout, as it fails the status question
// and is not sent Pause: three of them take up to 1.5 s.
QDBusMessage ask(const QDBusConnection& bus, const QString& player, const QString& interface,
                 const QString& method, const QVariantList& arguments = {}) {
    auto message = QDBusMessage::createMethodCall(player, playerPath, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, answerTimeoutMs);
}

bool isPlaying(const QDBusConnection& bus, const QString& player) {
    const auto reply =
        ask(bus, player, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
            {playerInterface, QStringLiteral("PlaybackStatus")});
    // A timeout also arrives as an error message, and the check for arguments must come before
    // constFirst().
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    // Properties.Get wraps its value in a variant, hence the extra step. "Paused" and "Stopped"
    // both give false.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString() ==
           QStringLiteral("Playing");
}

} // namespace

std::vector<std::string> MprisPlayers::pausePlaying() {
    std::vector<std::string> paused;
    if (!bus_.isConnected() || bus_.interface() == nullptr) {
        return paused;
    }
    const auto names = bus_.interface()->registeredServiceNames();
    if (!names.isValid()) {
        return paused;
    }
    for (const auto& name : names.value()) {
        // The prefix is tested first, so services that are not players get no call.
        if (!name.startsWith(playerPrefix) || !isPlaying(bus_, name)) {
            continue;
        }
        const auto reply = ask(bus_, name, playerInterface, QStringLiteral("Pause"));
        // Only a player that confirmed the pause is listed, and so only such a player is resumed
        // from this list.
        if (reply.type() == QDBusMessage::ReplyMessage) {
            paused.push_back(name.toStdString());
        }
    }
    return paused;
}

void MprisPlayers::play(const std::vector<std::string>& players) {
    for (const auto& player : players) {
        // Nobody waits for this: a player that went meanwhile has nothing to play.
        auto message = QDBusMessage::createMethodCall(QString::fromStdString(player), playerPath,
                                                      playerInterface, QStringLiteral("Play"));
        bus_.send(message);
    }
}

} // namespace echomesh
