/*
 * Speaks the i3 IPC protocol to sway over local sockets: a fixed header with length and type, then
 * JSON. Requests go out on socket_ and block until their answer is read, one at a time, so an
 * answer belongs to the request just sent. Reload events arrive on a second socket, events_,
 * through the Qt event loop, and are gathered in eventBytes_ until a message is whole. The window
 * commands and the screen areas are both built on request().
 */
#include "Platform/Sway/SwayIpc.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cstring>

namespace echomesh {

namespace {

constexpr char magic[] = "i3-ipc";
// Without the closing null that sizeof counts: 7 - 1 = 6 bytes, which makes the header 6 + 8 = 14.
constexpr qsizetype magicSize = sizeof(magic) - 1;
constexpr qsizetype headerSize = magicSize + 8;
constexpr int answerWaitMs = 1000;
// Message types.
constexpr quint32 runCommand = 0;
constexpr quint32 getWorkspaces = 1;
constexpr quint32 getOutputs = 3;
constexpr quint32 subscribe = 2;
// The top bit sets events apart from answers to requests.
constexpr quint32 workspaceEvent = 0x80000000U;
// More than any event sway sends; a longer one means the stream is not sway's.
constexpr quint32 largestEvent = 1U << 24;

QByteArray framed(quint32 type, const QByteArray& payload) {
    // The header's numbers are in the host's byte order.
    QByteArray message(magic, magicSize);
    // Counts the payload alone: the 13 bytes of ["workspace"] make a message of 14 + 13 = 27.
    const auto length = static_cast<quint32>(payload.size());
    message.append(reinterpret_cast<const char*>(&length), sizeof length);
    message.append(reinterpret_cast<const char*>(&type), sizeof type);
    message.append(payload);
    return message;
}

Rect rectOf(const QJsonObject& object) {
    const auto rect = object.value(QStringLiteral("rect")).toObject();
    return {
        {rect.value(QStringLiteral("x")).toDouble(), rect.value(QStringLiteral("y")).toDouble()},
        {rect.value(QStringLiteral("width")).toDouble(),
         rect.value(QStringLiteral("height")).toDouble()}};
}

} // namespace

std::unique_ptr<SwayIpc> SwayIpc::connect() {
    const auto path = qEnvironmentVariable("SWAYSOCK");
    return path.isEmpty() ? nullptr : connect(path);
}

std::unique_ptr<SwayIpc> SwayIpc::connect(const QString& socketPath) {
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(socketPath);
    if (!socket->waitForConnected(answerWaitMs)) {
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<SwayIpc>(new SwayIpc(socketPath, std::move(socket)));
}

SwayIpc::SwayIpc(QString path, std::unique_ptr<QLocalSocket> socket)
    : path_(std::move(path)), socket_(std::move(socket)) {}

// None when the connection is gone or an answer is late or malformed. An answer that is not JSON
// still gives a document, a null one with an empty array.
std::optional<QJsonDocument> SwayIpc::request(quint32 type, const QByteArray& payload) {
    if (socket_->state() != QLocalSocket::ConnectedState) {
        return std::nullopt;
    }
    socket_->write(framed(type, payload));
    if (!socket_->waitForBytesWritten(answerWaitMs)) {
        return std::nullopt;
    }
    QByteArray answer;
    // Reads until answer holds size bytes in total, and never takes more, so nothing past this
    // message is consumed. The wait starts over with each piece, so a slow answer may take longer
    // than answerWaitMs in all.
    const auto readUpTo = [&](qsizetype size) {
        while (answer.size() < size) {
            if (socket_->bytesAvailable() == 0 && !socket_->waitForReadyRead(answerWaitMs)) {
                return false;
            }
            answer.append(socket_->read(size - answer.size()));
        }
        return true;
    };
    if (!readUpTo(headerSize) || !answer.startsWith(magic)) {
        // After a broken or late answer the place in the stream is lost, and the rest could be
        // taken for the next request's answer. The socket is given up, and later requests return
        // none at once.
        socket_->abort();
        return std::nullopt;
    }
    quint32 answerLength = 0;
    std::memcpy(&answerLength, answer.constData() + magicSize, sizeof answerLength);
    if (!readUpTo(headerSize + answerLength)) {
        socket_->abort();
        return std::nullopt;
    }
    return QJsonDocument::fromJson(answer.mid(headerSize));
}

bool SwayIpc::run(const QString& commands, QString* error) {
    const auto answer = request(runCommand, commands.toUtf8());
    if (!answer) {
        if (error != nullptr) {
            *error = QStringLiteral("sway did not answer");
        }
        return false;
    }
    // sway gives one result for each command; the first that failed supplies the error text.
    for (const auto& result : answer->array()) {
        const auto object = result.toObject();
        if (!object.value(QStringLiteral("success")).toBool()) {
            if (error != nullptr) {
                *error = object.value(QStringLiteral("error")).toString();
            }
            return false;
        }
    }
    return true;
}

void SwayIpc::onReload(std::function<void()> reloaded) {
    events_ = std::make_unique<QLocalSocket>();
    events_->connectToServer(path_);
    if (!events_->waitForConnected(answerWaitMs)) {
        events_.reset();
        return;
    }
    reloaded_ = std::move(reloaded);
    // Connected before the subscription is sent, so that its answer and the events after it are
    // all read.
    QObject::connect(events_.get(), &QLocalSocket::readyRead, events_.get(),
                     [this] { readEvents(); });
    events_->write(framed(subscribe, QByteArrayLiteral(R"(["workspace"])")));
}

// A read may bring part of a message or several at once, so whole ones are taken off the front and
// the rest waits for the next call. The answer to the subscription passes through here as well and
// is dropped for its type.
void SwayIpc::readEvents() {
    eventBytes_.append(events_->readAll());
    while (eventBytes_.size() >= headerSize) {
        if (!eventBytes_.startsWith(magic)) {
            events_->abort();
            eventBytes_.clear();
            return;
        }
        quint32 length = 0;
        quint32 type = 0;
        // Copied out, as the numbers start 6 bytes in, where a direct read could be misaligned.
        std::memcpy(&length, eventBytes_.constData() + magicSize, sizeof length);
        std::memcpy(&type, eventBytes_.constData() + magicSize + 4, sizeof type);
        // Checked before waiting for the payload; otherwise a nonsense length would keep the
        // buffer growing. Once the socket is aborted, no more reloads are heard.
        if (length > largestEvent) {
            events_->abort();
            eventBytes_.clear();
            return;
        }
        if (eventBytes_.size() < headerSize + static_cast<qsizetype>(length)) {
            return;
        }
        const auto payload = QJsonDocument::fromJson(eventBytes_.mid(headerSize, length));
        // Removed before the callback runs, so the buffer already stands at the next message by
        // then.
        eventBytes_.remove(0, headerSize + length);
        if (type == workspaceEvent &&
            payload.object().value(QStringLiteral("change")).toString() ==
                QLatin1String("reload") &&
            reloaded_) {
            reloaded_();
        }
    }
}

std::vector<ScreenArea> SwayIpc::screenAreas() {
    const auto outputs = request(getOutputs, {});
    const auto workspaces = request(getWorkspaces, {});
    if (!outputs || !workspaces) {
        return {};
    }
    std::vector<std::pair<bool, ScreenArea>> areas;
    for (const auto& value : outputs->array()) {
        const auto output = value.toObject();
        if (!output.value(QStringLiteral("active")).toBool()) {
            continue;
        }
        const auto name = output.value(QStringLiteral("name")).toString();
        // Both frames begin as the whole output; the visible one shrinks only if a visible
        // workspace is found on it.
        ScreenArea area{rectOf(output), rectOf(output), 1};
        for (const auto& workspace : workspaces->array()) {
            const auto object = workspace.toObject();
            if (object.value(QStringLiteral("output")).toString() == name &&
                object.value(QStringLiteral("visible")).toBool()) {
                area.visibleFrame = rectOf(object);
            }
        }
        areas.emplace_back(output.value(QStringLiteral("focused")).toBool(), area);
    }
    // Stable, so the other outputs keep sway's order: A, B, C with B focused becomes B, A, C.
    std::stable_partition(areas.begin(), areas.end(),
                          [](const auto& entry) { return entry.first; });
    std::vector<ScreenArea> result;
    for (const auto& entry : areas) {
        result.push_back(entry.second);
    }
    return result;
}

} // namespace echomesh
